/*
 * Parses minisign public key and signature files and checks a signature with libsodium's Ed25519.
 * Both arrive as base64 of the whole file: decode_text unwraps that, lines_of splits the file into
 * lines, and decode_line decodes one line and insists on an exact byte length. The parsers copy
 * fixed-offset slices of those bytes into the structs. verify then compares key ids, checks the
 * main signature (over the data or its BLAKE2b hash), and last checks the global signature over
 * the signature plus the trusted comment.
 */
#include "update/minisign.h"

#include "common/base64.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelvo::update {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The file's lines without their line ends ("\n" or "\r\n"); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    // A trailing "\n" leaves an empty remainder, so no empty line is pushed for it, but "a\n\nb"
    // still gives three lines with an empty one in the middle.
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

Result<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t expected_size, char const* what)
{
    auto bytes = base64_decode(trimmed(line));
    // The exact length also checks the layout: 42 bytes for a key (2 tag, 8 id, 32 key), 74 for a
    // signature (2 tag, 8 id, 64 signature), 64 for the global signature.
    if (!bytes || bytes->size() != expected_size)
        return make_error(std::string("assinatura da atualização inválida: ") + what + " malformado");
    return std::move(bytes).value();
}

Result<std::string> decode_text(std::string_view base64_text, char const* what)
{
    std::string text;
    if (!base64_decode_into(trimmed(base64_text), text))
        return make_error(std::string("assinatura da atualização inválida: ") + what + " não está em base64");
    return text;
}

bool sodium_ready()
{
    // A function-local static, so sodium_init runs on the first call only and later calls reuse
    // its outcome.
    static bool const ready = sodium_init() >= 0;
    return ready;
}

} // namespace

Result<MinisignPublicKey> parse_public_key_file(std::string_view file_text)
{
    auto lines = lines_of(file_text);
    // The comment line is optional in a bare key, as minisign's -P takes the key line alone.
    if (!lines.empty() && lines.front().starts_with(kUntrustedPrefix))
        lines.erase(lines.begin());
    // After the optional comment, exactly one line must remain. Because lines_of drops a last
    // empty line, a key with a trailing newline still passes.
    if (lines.size() != 1)
        return make_error("assinatura da atualização inválida: chave pública malformada");
    auto bytes = TRY(decode_line(lines.front(), 42, "chave pública"));
    // Keys accept only the "Ed" tag, while signatures below also accept "ED".
    if (bytes[0] != 'E' || bytes[1] != 'd')
        return make_error("assinatura da atualização inválida: algoritmo da chave pública desconhecido");
    MinisignPublicKey key;
    // Bytes 2 to 9 are the key id and bytes 10 to 41 the Ed25519 public key.
    std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

Result<MinisignPublicKey> parse_public_key_base64(std::string_view base64_text)
{
    return parse_public_key_file(TRY(decode_text(base64_text, "chave pública")));
}

Result<MinisignSignature> parse_signature_file(std::string_view file_text)
{
    auto lines = lines_of(file_text);
    // Exactly four lines in this fixed order are required, and the untrusted comment's text is
    // never used.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return make_error("assinatura da atualização inválida: arquivo de assinatura malformado");
    auto bytes = TRY(decode_line(lines[1], 74, "assinatura"));
    MinisignSignature signature;
    if (bytes[0] == 'E' && bytes[1] == 'd')
        signature.form = SignatureForm::Legacy;
    else if (bytes[0] == 'E' && bytes[1] == 'D')
        signature.form = SignatureForm::Prehashed;
    else
        return make_error("assinatura da atualização inválida: algoritmo desconhecido");
    std::copy_n(bytes.begin() + 2, 8, signature.key_id.begin());
    std::copy_n(bytes.begin() + 10, 64, signature.signature.begin());
    // Everything after the prefix is kept byte for byte, spaces included, because the global
    // signature is checked over these exact bytes. A "\r" has already been stripped by lines_of.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = TRY(decode_line(lines[3], 64, "assinatura global"));
    std::copy(global.begin(), global.end(), signature.global_signature.begin());
    return signature;
}

Result<MinisignSignature> parse_signature_base64(std::string_view base64_text)
{
    return parse_signature_file(TRY(decode_text(base64_text, "assinatura")));
}

Result<void> verify(MinisignPublicKey const& key, MinisignSignature const& signature, std::span<std::uint8_t const> data)
{
    if (!sodium_ready())
        return make_error("libsodium não pôde ser iniciada");
    // Comparing ids first reports a signature made with another key plainly, instead of as a
    // failed Ed25519 check.
    if (signature.key_id != key.key_id)
        return make_error("assinatura da atualização inválida: feita com outra chave");

    int verified = -1;
    if (signature.form == SignatureForm::Prehashed) {
        // Unkeyed BLAKE2b with the largest 64-byte output. For the "ED" form, the Ed25519 check
        // runs over these 64 bytes rather than over the whole package.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest {};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
    }
    if (verified != 0)
        return make_error("assinatura da atualização inválida: o pacote não confere com a assinatura");

    // The trusted comment is bound to the signature by a second signature over both.
    std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
    // The global message is the 64 signature bytes followed directly by the trusted comment, with
    // no separator.
    global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(), key.key.data()) != 0)
        return make_error("assinatura da atualização inválida: comentário confiável adulterado");
    return {};
}

} // namespace zelvo::update

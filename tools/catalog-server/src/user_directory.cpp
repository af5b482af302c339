/*
 * Keeps each company's users in memory and answers the login and registration requests with an
 * HTTP status and a JSON body. Request bodies go through parse_body and text_member, so an absent
 * or null member reads as an empty text, and then through per-route checks. Both routes and
 * add_entries end in add, which hashes the password in libsodium's Argon2 string form before
 * taking the mutex, then refuses an email the company already holds, compared in lower case. Login
 * finds the user under the mutex and verifies the hash after releasing it; answers carry neither
 * hash nor password.
 */
#include "user_directory.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace zelvo::catalog_server {

using Json = nlohmann::ordered_json;

namespace {

// Strips spaces, tabs, CR and LF from both ends only: "  a b \n" gives "a b". A text of blanks
// alone gives an empty text, which the callers treat as absent.
std::string trim(std::string const& text)
{
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Works byte by byte; the cast to unsigned char keeps bytes above 127 valid input for
// std::tolower, which in the default C locale changes only A to Z, so accented UTF-8 letters pass
// through unchanged.
std::string lower_ascii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

AuthAnswer bad_request(std::string message)
{
    return { 400, { { "message", std::move(message) } } };
}

// Reads the body as an object whose listed members, when present, are texts.
std::optional<Json> parse_body(std::string const& body, std::initializer_list<char const*> members, AuthAnswer& error)
{
    // Passing false turns a syntax error into a discarded value instead of an exception; a valid
    // array or number is refused with the same message.
    auto json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = bad_request("Corpo da requisição inválido: envie um objeto JSON.");
        return std::nullopt;
    }
    // Members are checked in the order given, so the first offending one names the message, e.g.
    // {"nome":7} gives the "nome" complaint; null passes here and later reads as an empty text.
    for (auto const* member : members) {
        if (json.contains(member) && !json[member].is_string() && !json[member].is_null()) {
            error = bad_request("O campo \"" + std::string(member) + "\" deve ser um texto.");
            return std::nullopt;
        }
    }
    return json;
}

// Gives an empty text for an absent member and for any non-text value, such as the null that
// parse_body lets through.
std::string text_member(Json const& json, char const* member)
{
    auto it = json.find(member);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}

// Builds the answer record from the stored fields and the slug; password_hash is left out, so no
// answer built here can carry it.
Json UserDirectory::public_record(User const& user, std::string const& company)
{
    return { { "id", user.id }, { "nome", user.nome }, { "email", user.email }, { "telefone", user.telefone },
        { "setor", user.setor }, { "empresa", company } };
}

AuthAnswer UserDirectory::add(std::string const& company, std::string nome, std::string email, std::string const& senha,
    std::string telefone, std::string setor)
{
    // Hashing happens before the lock is taken, so the slow Argon2 step never holds up other
    // requests; the interactive limits need a large block of memory, and a failure is answered
    // 500. sodium_init returns 1 when already initialised, which passes the < 0 test.
    char hash[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_str(hash, senha.data(), senha.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return { 500, { { "message", "Não foi possível registrar a senha (memória insuficiente)." } } };
    std::lock_guard lock(m_mutex);
    auto& users = m_users[company];
    auto key = lower_ascii(email);
    if (std::any_of(users.begin(), users.end(), [&](User const& u) { return lower_ascii(u.email) == key; }))
        return { 409, { { "message", "Este e-mail já está cadastrado." } } };
    // m_next_id grows only when a user is stored, so a refused duplicate uses no id; ids are
    // unique across all companies.
    users.push_back({ m_next_id++, std::move(nome), std::move(email), std::move(telefone), std::move(setor), hash });
    return { 201, { { "message", "Cadastro realizado." }, { "user", public_record(users.back(), company) } } };
}

// The first entry that is not an object or lacks one of the six texts throws with its zero-based
// position, e.g. a second entry without "setor" gives "user 1 lacks the text \"setor\"", and
// nothing is returned.
std::vector<UserDirectory::Entry> UserDirectory::read_file(std::filesystem::path const& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot open the users file");
    auto json = Json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_array())
        throw std::runtime_error(path.string() + ": expected a JSON array of users");
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto const& entry = json[i];
        for (auto const* member : { "company", "nome", "email", "senha", "telefone", "setor" }) {
            if (!entry.is_object() || !entry.contains(member) || !entry[member].is_string())
                throw std::runtime_error(path.string() + ": user " + std::to_string(i) + " lacks the text \"" + member + "\"");
        }
        entries.push_back({ entry["company"], entry["nome"], entry["email"], entry["senha"], entry["telefone"], entry["setor"] });
    }
    return entries;
}

// Entries go straight to add, so they skip register_user's format checks; the first refused entry
// throws, and the ones before it stay registered.
void UserDirectory::add_entries(std::vector<Entry> const& entries)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    for (auto const& entry : entries) {
        auto answer = add(entry.company, entry.nome, entry.email, entry.senha, entry.telefone, entry.setor);
        if (answer.status != 201)
            throw std::runtime_error("user " + entry.email + ": " + answer.body["message"].get<std::string>());
    }
}

AuthAnswer UserDirectory::login(std::string const& company, std::string const& body)
{
    AuthAnswer error;
    auto json = parse_body(body, { "email", "senha" }, error);
    if (!json)
        return error;
    // Trimmed and lower-cased to match add's comparison; the password is taken as sent, blanks
    // included.
    auto email = lower_ascii(trim(text_member(*json, "email")));
    auto senha = text_member(*json, "senha");
    if (email.empty() || senha.empty())
        return bad_request("Informe e-mail e senha.");

    std::optional<User> found;
    {
        std::lock_guard lock(m_mutex);
        // operator[] inserts an empty list for an unknown company, which ends in 401. add keeps
        // emails unique per company, so at most one user matches; it is copied out so the
        // verification can run after the lock is released.
        for (auto const& user : m_users[company]) {
            if (lower_ascii(user.email) == email)
                found = user;
        }
    }
    // Verified outside the lock: Argon2 takes a while and must not hold up other requests.
    if (!found || crypto_pwhash_str_verify(found->password_hash.c_str(), senha.data(), senha.size()) != 0)
        return { 401, { { "message", "E-mail ou senha inválidos." } } };
    return { 200, { { "user", public_record(*found, company) } } };
}

AuthAnswer UserDirectory::register_user(std::string const& company, std::string const& body)
{
    AuthAnswer error;
    auto json = parse_body(body, { "nome", "email", "senha", "telefone", "setor" }, error);
    if (!json)
        return error;
    auto nome = trim(text_member(*json, "nome"));
    auto email = trim(text_member(*json, "email"));
    auto senha = text_member(*json, "senha");
    auto telefone = trim(text_member(*json, "telefone"));
    auto setor = trim(text_member(*json, "setor"));
    // Collects every blank required member in order, joined by ", ": blank nome and setor give
    // "Campos obrigatórios ausentes: nome, setor." The password is not trimmed, so only an empty
    // one counts as missing.
    std::string missing;
    for (auto const& [name, value] : { std::pair { "nome", &nome }, { "email", &email }, { "senha", &senha },
             { "telefone", &telefone }, { "setor", &setor } }) {
        if (value->empty())
            missing += missing.empty() ? name : std::string(", ") + name;
    }
    if (!missing.empty())
        return bad_request("Campos obrigatórios ausentes: " + missing + ".");
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('.', at) == std::string::npos || email.find(' ') != std::string::npos)
        return bad_request("E-mail inválido.");
    // Length is counted in bytes, so a password of accented letters reaches six sooner than its
    // letter count.
    if (senha.size() < 6)
        return bad_request("A senha deve ter pelo menos 6 caracteres.");
    return add(company, nome, email, senha, telefone, setor);
}

// Sums the users of every company under the lock.
std::size_t UserDirectory::size() const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (auto const& [company, users] : m_users)
        count += users.size();
    return count;
}

// Removes every user of every company; m_next_id is not reset, so ids after a clear carry on from
// the last one given.
void UserDirectory::clear()
{
    std::lock_guard lock(m_mutex);
    m_users.clear();
}

}

/*
 * Reads named members from a command's JSON argument object and turns each into a typed value or
 * an Error. Every accessor starts with find, which yields nothing when the object is not a map or
 * lacks the member. A missing or null member is the missing error for required getters and an
 * empty optional for optional ones; a wrong type becomes ill_typed, which reports the type found.
 * checked_gzip_text and packed_text agree on a binary subtype that carries an optional text size.
 */
#include "bridge/args.h"

#include <cmath>

namespace zelvo::bridge {

namespace {

// Type names for ill_typed messages; signed and unsigned numbers both read as integer.
char const* json_type_name(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "sequence";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    default: return "value";
    }
}

// Floating-point numbers, even 3.0, yield nothing and so are reported as ill-typed by the callers.
std::optional<std::int64_t> as_integer(Json const& value)
{
    // nlohmann counts unsigned numbers as integers too; check them first so a huge value
    // cannot wrap around.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

} // namespace

Args::Args(std::string command, Json object, std::stop_token stop)
    : m_command(std::move(command))
    , m_object(std::move(object))
    , m_stop(std::move(stop))
{
}

// Returns a pointer into m_object, valid while this Args lives.
Json const* Args::find(std::string_view member) const
{
    if (!m_object.is_object())
        return nullptr;
    auto it = m_object.find(std::string(member));
    if (it == m_object.end())
        return nullptr;
    return &*it;
}

// Names both member and command. For member path of command open it reads: invalid args `path` for
// command `open`: command open missing required key path.
Error Args::missing(std::string_view member) const
{
    return make_error("invalid args `" + std::string(member) + "` for command `" + m_command
        + "`: command " + m_command + " missing required key " + std::string(member));
}

// found is nothing when the member is absent; detail, when given, is appended in parentheses.
Error Args::ill_typed(std::string_view member, std::string_view expected, std::string_view detail) const
{
    auto const* value = find(member);
    std::string found = value ? json_type_name(*value) : "nothing";
    std::string text = "invalid args `" + std::string(member) + "` for command `" + m_command
        + "`: invalid type: " + found + ", expected " + std::string(expected);
    if (!detail.empty())
        text += " (" + std::string(detail) + ")";
    return make_error(std::move(text));
}

Result<std::string> Args::text(std::string_view member) const
{
    return std::string(TRY(text_view(member)));
}

// The view points into m_object and must not outlive this Args; text copies it for callers that
// need their own string.
Result<std::string_view> Args::text_view(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    if (!value->is_string())
        return ill_typed(member, "a string");
    return std::string_view(value->get_ref<std::string const&>());
}

// The subtype is text_size + 1, so a subtype of 0 can mean no size is known; packed_text subtracts
// the 1 again, and an empty text is stored with subtype 1.
Json checked_gzip_text(std::string bytes, std::size_t text_size)
{
    return Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end()), static_cast<std::uint64_t>(text_size) + 1);
}

Result<PackedText> Args::packed_text(std::string_view member) const
{
    auto const* value = find(member);
    // Binary data is passed on as it is and flagged true. A string member is taken as plain text,
    // flagged false, with no checked size.
    if (value && value->is_binary()) {
        auto const& bytes = value->get_binary();
        PackedText packed { std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()), true, std::nullopt };
        // Subtype 1 gives checked size 0; subtype 0 or no subtype leaves checked_size empty.
        if (bytes.has_subtype() && bytes.subtype() > 0)
            packed.checked_size = static_cast<std::size_t>(bytes.subtype() - 1);
        return packed;
    }
    return PackedText { TRY(text_view(member)), false };
}

// Absent and null both mean no value, but a present value of another type is still an error.
Result<std::optional<std::string>> Args::optional_text(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return std::optional<std::string> {};
    if (!value->is_string())
        return ill_typed(member, "a string");
    return std::optional<std::string> { value->get<std::string>() };
}

Result<std::int64_t> Args::integer(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    auto number = as_integer(*value);
    if (!number)
        return ill_typed(member, "an integer");
    return *number;
}

Result<std::optional<std::int64_t>> Args::optional_integer(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return std::optional<std::int64_t> {};
    auto number = as_integer(*value);
    if (!number)
        return ill_typed(member, "an integer");
    return std::optional<std::int64_t> { *number };
}

Result<bool> Args::boolean(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    if (!value->is_boolean())
        return ill_typed(member, "a boolean");
    return value->get<bool>();
}

Result<std::vector<std::uint8_t>> Args::bytes(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    if (!value->is_array())
        return ill_typed(member, "a sequence of bytes");
    std::vector<std::uint8_t> out;
    out.reserve(value->size());
    for (auto const& element : *value) {
        auto number = as_integer(element);
        // One element such as 256, -1 or 1.0 makes the whole member an error rather than a partial
        // list.
        if (!number || *number < 0 || *number > 255)
            return ill_typed(member, "a sequence of bytes", "each element must be an integer 0 to 255");
        out.push_back(static_cast<std::uint8_t>(*number));
    }
    return out;
}

Result<std::vector<std::string>> Args::text_list(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    if (!value->is_array())
        return ill_typed(member, "a sequence of strings");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (auto const& element : *value) {
        if (!element.is_string())
            return ill_typed(member, "a sequence of strings", "every element must be a string");
        out.push_back(element.get<std::string>());
    }
    return out;
}

Result<TextMap> Args::text_map(std::string_view member) const
{
    auto const* value = find(member);
    if (!value || value->is_null())
        return missing(member);
    if (!value->is_object())
        return ill_typed(member, "a map of strings");
    TextMap out;
    out.reserve(value->size());
    for (auto const& [name, element] : value->items()) {
        // The first non-string member fails the whole map and is named in the message.
        if (!element.is_string())
            return ill_typed(member, "a map of strings", "member `" + name + "` is not a string");
        out.emplace_back(name, element.get<std::string>());
    }
    return out;
}

} // namespace zelvo::bridge

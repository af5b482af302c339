#pragma once

// The users of each company, kept in memory. Passwords are kept only as Argon2 hashes.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zelvo::catalog_server {

struct AuthAnswer {
    int status;
    nlohmann::ordered_json body;
};

class UserDirectory {
public:
    struct Entry {
        std::string company, nome, email, senha, telefone, setor;
    };
    // Reads [{"company", "nome", "email", "senha", "telefone", "setor"}]; throws
    // std::runtime_error naming the file and the entry at fault.
    static std::vector<Entry> read_file(std::filesystem::path const& path);
    // Adds users read from a file; throws when one is already registered.
    void add_entries(std::vector<Entry> const& entries);

    // `body` is the request body as sent; both answer 400 with a message for a body that is
    // not a JSON object of texts.
    AuthAnswer login(std::string const& company, std::string const& body);
    AuthAnswer register_user(std::string const& company, std::string const& body);

    std::size_t size() const;
    void clear();

private:
    struct User {
        int id;
        std::string nome;
        std::string email;
        std::string telefone;
        std::string setor;
        std::string password_hash;
    };
    static nlohmann::ordered_json public_record(User const& user, std::string const& company);
    AuthAnswer add(std::string const& company, std::string nome, std::string email, std::string const& senha,
        std::string telefone, std::string setor);

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<User>> m_users; // by company slug
    int m_next_id = 1;
};

}

// A child process spoken to in lines of JSON, and the little JSON it takes: requests
// are objects of strings, numbers and booleans; answers are read into Json values.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace test {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json, std::less<>>;

    Json() = default;
    static Json parse(std::string_view text);  // throws std::runtime_error on bad text

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool boolean() const;
    std::int64_t integer() const;
    const std::string& string() const;
    const Array& array() const;
    // A member, or null when the object has none.
    const Json& operator[](std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> m_value;
    friend class JsonReader;
};

// One request: {"op": name, ...} with the arguments in order of their keys' appearance.
class Request {
public:
    explicit Request(std::string_view op);
    Request& arg(std::string_view key, std::string_view value);
    Request& arg(std::string_view key, const char* value) { return arg(key, std::string_view(value)); }
    Request& arg(std::string_view key, std::int64_t value);
    Request& arg(std::string_view key, int value) { return arg(key, static_cast<std::int64_t>(value)); }
    Request& arg(std::string_view key, bool value);
    std::string line() const { return m_text + "}"; }

private:
    std::string m_text;
};

std::string quoted(std::string_view text);  // a JSON string

// A program started with pipes on its stdin and stdout; stderr is left to the test's.
class JsonLinesProcess {
public:
    explicit JsonLinesProcess(std::vector<std::string> argv);
    ~JsonLinesProcess();  // closes its stdin and waits for it
    JsonLinesProcess(const JsonLinesProcess&) = delete;
    JsonLinesProcess& operator=(const JsonLinesProcess&) = delete;

    // Sends the request and returns the answer; an answer without "ok": true throws
    // std::runtime_error with its "error", as does a process that ends or says no more.
    Json call(const Request& request);

private:
    std::string readLine();

    pid_t m_pid = -1;
    int m_in = -1;   // its stdin
    int m_out = -1;  // its stdout
    std::string m_buffer;
};

}  // namespace test

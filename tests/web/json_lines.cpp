// The JSON lines of the browser driver: a small reader, a request writer, and the pipes.
#include "tests/web/json_lines.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <stdexcept>

// Turns browser-driver answers from text into Json values, builds request lines, and carries both
// over pipes to a child process. A call writes one Request line, waits for one line back, parses
// it with JsonReader and checks its "ok" member before returning it. Requests and answers are
// paired by order alone, so one call must finish before the next begins. Parse errors, wrong-type
// reads and a dead child all surface as exceptions.
extern char** environ;

namespace test {

namespace {

// Has static storage so that a lookup that finds nothing can still return a reference that stays
// valid.
const Json kNull;

// Being noreturn lets the typed accessors end in a call to it without a return statement.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("JSON: " + what);
}

}  // namespace

// One forward pass with m_at as the index of the next unread character; the text is borrowed and
// must outlive the reader. As a friend of Json it fills m_value directly.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Whitespace may follow the value, but anything else is an error: "{} x" is refused.
    Json document()
    {
        Json value = read();
        skipSpace();
        if (m_at != m_text.size())
            fail("text after the value");
        return value;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            ++m_at;
    }
    // Moves on only when the whole word matches. Near the end substr yields a shorter view, so the
    // comparison fails without reading past the text.
    bool take(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    // Skips whitespace but leaves the character unread, so callers advance m_at themselves.
    char peek()
    {
        skipSpace();
        if (m_at >= m_text.size())
            fail("cut short");
        return m_text[m_at];
    }

    // Recursive descent: the first character picks the kind of value, and on return m_at stands
    // just past it. For null, j simply keeps its default state.
    Json read()
    {
        Json j;
        const char c = peek();
        if (c == '{') {
            ++m_at;
            Json::Object object;
            // The empty object is settled before the loop, so a comma must be followed by another
            // key: {"a":1,} fails at the brace.
            if (peek() == '}') {
                ++m_at;
            } else {
                for (;;) {
                    if (peek() != '"')
                        fail("a key that is not a string");
                    std::string key = readString();
                    if (peek() != ':')
                        fail("no colon after a key");
                    ++m_at;
                    // When a key is repeated, the last value wins.
                    object.insert_or_assign(std::move(key), read());
                    const char next = peek();
                    ++m_at;
                    if (next == '}')
                        break;
                    if (next != ',')
                        fail("no comma between members");
                }
            }
            j.m_value = std::move(object);
        } else if (c == '[') {
            ++m_at;
            Json::Array array;
            if (peek() == ']') {
                ++m_at;
            } else {
                for (;;) {
                    array.push_back(read());
                    const char next = peek();
                    ++m_at;
                    if (next == ']')
                        break;
                    if (next != ',')
                        fail("no comma between items");
                }
            }
            j.m_value = std::move(array);
        } else if (c == '"') {
            j.m_value = readString();
        } else if (take("true")) {
            j.m_value = true;
        } else if (take("false")) {
            j.m_value = false;
        } else if (take("null")) {
        } else {
            // Collects the run of number characters and leaves the conversion to stod: from
            // "-12.5," it takes five characters and stops at the comma.
            const std::size_t start = m_at;
            while (m_at < m_text.size() && std::strchr("+-.0123456789eE", m_text[m_at]))
                ++m_at;
            if (start == m_at)
                fail("an unknown value");
            j.m_value = std::stod(std::string(m_text.substr(start, m_at - start)));
        }
        return j;
    }

    unsigned hex4()
    {
        if (m_at + 4 > m_text.size())
            fail("cut short in \\u");
        const unsigned value = static_cast<unsigned>(std::stoul(std::string(m_text.substr(m_at, 4)), nullptr, 16));
        m_at += 4;
        return value;
    }

    // Expects m_at on the opening quote, which the callers have checked with peek, and leaves it
    // after the closing one.
    std::string readString()
    {
        ++m_at;  // the opening quote
        std::string s;
        for (;;) {
            if (m_at >= m_text.size())
                fail("a string cut short");
            const char c = m_text[m_at++];
            if (c == '"')
                return s;
            if (c != '\\') {
                s += c;
                continue;
            }
            if (m_at >= m_text.size())
                fail("a string cut short");
            const char e = m_text[m_at++];
            switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'u': {
                unsigned code = hex4();
                // A high surrogate followed by another escape makes one code point: d83d and de00
                // give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
                if (code >= 0xd800 && code < 0xdc00 && take("\\u"))
                    code = 0x10000 + ((code - 0xd800) << 10) + (hex4() - 0xdc00);
                appendUtf8(s, code);
                break;
            }
            default: s += e; break;  // \" \\ \/
            }
        }
    }

    // The lead byte tells the length and each following byte carries six bits: 0xe9 becomes c3 a9.
    static void appendUtf8(std::string& s, unsigned code)
    {
        if (code < 0x80) {
            s += static_cast<char>(code);
        } else if (code < 0x800) {
            s += static_cast<char>(0xc0 | (code >> 6));
            s += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            s += static_cast<char>(0xe0 | (code >> 12));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            s += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            s += static_cast<char>(0xf0 | (code >> 18));
            s += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            s += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

Json Json::parse(std::string_view text)
{
    return JsonReader(text).document();
}

bool Json::boolean() const
{
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    fail("not a boolean");
}

// Numbers are held as double, so integers are exact up to 2^53; a fraction rounds to the nearest,
// halves away from zero.
std::int64_t Json::integer() const
{
    if (const double* d = std::get_if<double>(&m_value))
        return static_cast<std::int64_t>(std::llround(*d));
    fail("not a number");
}

const std::string& Json::string() const
{
    if (const std::string* s = std::get_if<std::string>(&m_value))
        return *s;
    fail("not a string");
}

const Json::Array& Json::array() const
{
    if (const Array* a = std::get_if<Array>(&m_value))
        return *a;
    fail("not an array");
}

// A value that is not an object also gives null instead of throwing, so lookups can be chained.
const Json& Json::operator[](std::string_view key) const
{
    if (const Object* o = std::get_if<Object>(&m_value)) {
        const auto found = o->find(key);
        if (found != o->end())
            return found->second;
    }
    return kNull;
}

std::string quoted(std::string_view text)
{
    std::string s = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20) {
            const char digits[] = "0123456789abcdef";
            s += "\\u00";
            s += digits[u >> 4];
            s += digits[u & 15];
        } else {
            s += c;  // UTF-8 passes as it is
        }
    }
    return s + "\"";
}

// Appended piece by piece: "," + quoted(key) would make GCC 12's optimiser warn of an
// overlap that cannot happen (-Wrestrict).
namespace {

// The leading comma is right for every argument because "op" is already the first member.
std::string& withKey(std::string& text, std::string_view key)
{
    text += ',';
    text += quoted(key);
    text += ':';
    return text;
}

}  // namespace

// The object is left open; line() adds the closing brace to a copy, so arguments can still follow.
Request::Request(std::string_view op) : m_text("{\"op\":")
{
    m_text += quoted(op);
}

Request& Request::arg(std::string_view key, std::string_view value)
{
    withKey(m_text, key) += quoted(value);
    return *this;
}

Request& Request::arg(std::string_view key, std::int64_t value)
{
    withKey(m_text, key) += std::to_string(value);
    return *this;
}

Request& Request::arg(std::string_view key, bool value)
{
    withKey(m_text, key) += value ? "true" : "false";
    return *this;
}

JsonLinesProcess::JsonLinesProcess(std::vector<std::string> argv)
{
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the dup2 copies on 0 and
    // 1 survive. A child holding the write end of its own stdin would not see it close.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> args;
    // The pointers borrow argv's strings, which live until the constructor returns; argv must hold
    // at least the program name.
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    // Returns the error number itself, hence strerror(spawned) below rather than errno.
    const int spawned = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; with its own copy of fromChild[1] open, a read would not
    // report end of file after the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    if (spawned != 0) {
        // The destructor does not run when a constructor throws, so the pipes are closed here.
        close(m_in);
        close(m_out);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
    }
    // A driver that has gone must fail the call, not the test program.
    std::signal(SIGPIPE, SIG_IGN);
}

JsonLinesProcess::~JsonLinesProcess()
{
    // Closing comes before waiting: end of file on stdin is the child's signal to finish, and the
    // wait blocks until it does.
    close(m_in);
    close(m_out);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Bytes read beyond the newline stay in m_buffer for the next call.
std::string JsonLinesProcess::readLine()
{
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the browser driver ended");
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

Json JsonLinesProcess::call(const Request& request)
{
    const std::string line = request.line() + "\n";
    std::size_t sent = 0;
    // A pipe may accept part of a long line, so the rest is sent from where the last write
    // stopped.
    while (sent < line.size()) {
        const ssize_t n = write(m_in, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the browser driver ended");
        sent += static_cast<std::size_t>(n);
    }
    Json answer = Json::parse(readLine());
    // The null test comes first because boolean() would throw its own error on a missing "ok".
    if (answer["ok"].isNull() || !answer["ok"].boolean())
        throw std::runtime_error(std::string("browser: ") +
                                 (answer["error"].isNull() ? std::string("no answer") : answer["error"].string()));
    return answer;
}

}  // namespace test

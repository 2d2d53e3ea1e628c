// An X client that starts a program and measures it from outside: time to the first
// painted frame, the CPU it took to get there, memory once settled, the cost of
// idling before and after input, and the time from a synthetic click on a tile to
// the repaint of both cells.
//
//   xbench serve DIR
//       starts an X server and a session bus for it, writes DIR/session, and keeps
//       both (and whatever the bus starts) until it is stopped with SIGTERM
//   xbench run --label NAME [--session DIR] [options] -- program [args...]
//       prints one line of key=value results; without --session, on an X server of
//       its own and without a session bus
//   xbench table FILE [--labels LABEL,...] [BASELINE...]
//       prints median and min-max of every metric per label (or of those
//       labels only), with ratios to the baselines
//
// Definitions:
//   first paint  the first damage on the screen inside the program's top-level
//                window (with --title, the first mapped with that title) after
//                that window's MapNotify (damage is tracked on the
//                root window, so every drawing the program does is seen, whether
//                it lands in the top-level window or in a child window)
//   CPU          time on a core summed over every thread of the program and of the
//                processes it starts: each process's CPU clock, which counts its
//                ended threads too (schedstat's per-thread figures where the clock
//                cannot be read)
//   wake-ups     voluntary and involuntary context switches of those threads
//   settled      at least --settle-min ms after the first paint and no damage
//                inside the window for --settle-quiet ms
//   idle         --idle ms right after settling, with no input, and --idle-after ms
//                once the input steps are done and the window has been quiet for 1 s
//   click        XTest press and release at the centre of a cell; the latency runs
//                from just before the press to the moment the damage received
//                since then covers both the clicked cell and the hole's cell, and
//                (first repaint) to the first damage on either
//   own PSS      proportional set size with each page shared only among the run's
//                own processes: the program's, its X server's and its session
//                bus's (read from pagemap, so it needs root; "-" without)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------- processes

pid_t g_xvfb = -1;
pid_t g_bus = -1;
pid_t g_child = -1;  // also the id of its process group

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Every live process by its parent, from /proc.
std::multimap<pid_t, pid_t> childrenByParent()
{
    std::multimap<pid_t, pid_t> children;
    DIR* d = opendir("/proc");
    if (!d)
        return children;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = all.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(all.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state != 'Z')
            children.emplace(parent, std::atoi(e->d_name));
    }
    closedir(d);
    return children;
}

// The live descendants of `root`, and `root` itself when asked.
std::vector<pid_t> treeOf(pid_t root, bool withRoot)
{
    auto children = childrenByParent();
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    if (!withRoot)
        tree.erase(tree.begin());
    return tree;
}

void waitGone(pid_t pid, double ms)
{
    for (double end = nowMs() + ms; nowMs() < end; usleep(10'000))
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return;
}

void reap(pid_t pid, bool group)
{
    if (pid <= 0)
        return;
    if (group)
        kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    waitGone(pid, 1000);
    if (group)
        kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
}

// Ends what is left below us but `keep` (we are a subreaper, so the orphans of our
// children land here) and collects them.
void endDescendants(pid_t keep)
{
    auto left = [keep] {
        auto tree = treeOf(getpid(), false);
        tree.erase(std::remove(tree.begin(), tree.end(), keep), tree.end());
        return tree;
    };
    for (int sig : {SIGTERM, SIGKILL}) {
        auto pids = left();
        if (pids.empty())
            return;
        for (pid_t p : pids)
            kill(p, sig);
        for (double end = nowMs() + 1000; nowMs() < end && !left().empty(); usleep(10'000))
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
    }
}

void cleanUp()
{
    pid_t child = g_child, bus = g_bus, xvfb = g_xvfb;
    g_child = g_bus = g_xvfb = -1;
    reap(child, true);
    reap(bus, false);  // the services it started end with it
    endDescendants(xvfb);
    reap(xvfb, false);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "xbench: %s\n", why.c_str());
    cleanUp();
    std::exit(2);
}

void onSignal(int sig)
{
    // A hard stop: the run took longer than its budget, or someone interrupted us.
    const char msg[] = "xbench: stopped, killing children\n";
    ssize_t ignored = write(2, msg, sizeof msg - 1);
    (void)ignored;
    if (g_child > 0) {
        kill(-g_child, SIGKILL);
        kill(g_child, SIGKILL);
    }
    if (g_bus > 0)
        kill(g_bus, SIGKILL);
    if (g_xvfb > 0)
        kill(g_xvfb, SIGKILL);
    _exit(sig == SIGALRM ? 3 : 128 + sig);
}

int xIoError(Display*)
{
    fail("the X server went away");
}

// Reads one line from fd until the deadline (for what a child prints at start-up).
std::string readLine(int fd, double ms, const char* what)
{
    std::string line;
    double deadline = nowMs() + ms;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int left = static_cast<int>(deadline - nowMs());
        if (left <= 0)
            fail(std::string(what) + " did not start in time");
        if (poll(&p, 1, left) <= 0)
            continue;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            fail(std::string(what) + " did not start");
        if (c == '\n')
            return line;
        line += c;
    }
}

// Starts a child with stdio on /dev/null that writes a line to the pipe at
// start-up, and returns that line.
std::string spawnReporting(pid_t& pid, const char* what, const std::vector<std::string>& args,
                           const std::string& fdArgPrefix)
{
    int fds[2];
    if (pipe(fds) != 0)
        fail("pipe");
    pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setpgid(0, 0);
        std::vector<std::string> all = args;
        all.push_back(fdArgPrefix + std::to_string(fds[1]));
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string line = readLine(fds[0], 10'000, what);
    close(fds[0]);
    return line;
}

// Starts Xvfb and returns its display name, e.g. ":7".
std::string startXvfb()
{
    // -noreset: the server keeps what its clients left on it (a desktop's does too).
    return ":" + spawnReporting(g_xvfb, "Xvfb",
                                {"Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                 "-noreset", "-displayfd"},
                                "");
}

// ---------------------------------------------------------------- /proc

std::map<std::string, long> readKeyed(const std::string& path)
{
    std::map<std::string, long> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        values[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
    }
    return values;
}

std::vector<std::string> tasksOf(pid_t pid)
{
    std::vector<std::string> tasks;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                tasks.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return tasks;
}

// What every thread of a set of processes has used, kept per thread from the last
// time it was seen: a thread that ends between two looks keeps what it had then. The
// CPU time is the process's own clock where it can be read, which counts the threads
// that ended too, those no look saw among them.
class Threads {
public:
    void look(const std::vector<pid_t>& pids)
    {
        for (pid_t pid : pids) {
            clockid_t clock;
            timespec ts{};
            if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
                double& ms = m_processCpuMs[std::to_string(pid)];
                ms = std::max(ms, static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6);
            }
            for (const std::string& task : tasksOf(pid)) {
                std::ifstream sched(task + "/schedstat");
                double ns = 0;
                if (!(sched >> ns))
                    continue;  // gone meanwhile
                Thread& t = m_seen[task.substr(6)];  // "PID/task/TID"
                t.cpuMs = std::max(t.cpuMs, ns / 1e6);
                auto status = readKeyed(task + "/status");
                t.switches = std::max(t.switches, status["voluntary_ctxt_switches"] +
                                                      status["nonvoluntary_ctxt_switches"]);
                // Read every time: the first look may come before the exec.
                std::ifstream comm(task + "/comm");
                std::string name;
                if (std::getline(comm, name) && !name.empty()) {
                    for (char& c : name)
                        if (c == ' ' || c == ',' || c == '=' || c == ';' || c == ':')
                            c = '_';
                    t.name = name;
                }
            }
        }
    }

    struct Totals {
        double cpuMs = 0;
        long switches = 0;
        std::map<std::string, long> switchesByThread;  // by "PID/task/TID"
    };
    Totals totals() const
    {
        Totals sum;
        std::map<std::string, double> threadCpuMs;  // by process
        for (const auto& [id, t] : m_seen) {
            threadCpuMs[id.substr(0, id.find('/'))] += t.cpuMs;
            sum.switches += t.switches;
            sum.switchesByThread[id] = t.switches;
        }
        for (const auto& [pid, ms] : threadCpuMs) {
            const auto clock = m_processCpuMs.find(pid);
            sum.cpuMs += std::max(ms, clock == m_processCpuMs.end() ? 0.0 : clock->second);
        }
        return sum;
    }

    // The threads that switched between two totals, as name:count;...; "none" when none did.
    std::string wakers(const Totals& before, const Totals& after) const
    {
        std::map<std::string, long> byName;
        for (const auto& [id, n] : after.switchesByThread) {
            auto was = before.switchesByThread.find(id);
            long d = n - (was == before.switchesByThread.end() ? 0 : was->second);
            if (d > 0)
                byName[m_seen.at(id).name] += d;
        }
        std::string list;
        for (const auto& [name, d] : byName)
            list += (list.empty() ? "" : ";") + name + ":" + std::to_string(d);
        return list.empty() ? "none" : list;
    }

private:
    struct Thread {
        double cpuMs = 0;
        long switches = 0;
        std::string name;
    };
    std::map<std::string, Thread> m_seen;
    std::map<std::string, double> m_processCpuMs;  // by PID
};

// Threads now alive in the processes, for the threads count.
size_t liveThreads(const std::vector<pid_t>& pids)
{
    size_t n = 0;
    for (pid_t pid : pids)
        n += tasksOf(pid).size();
    return n;
}

// ---------------------------------------------------------------- pages

// Physical pages mapped by processes, counted from pagemap, for a PSS whose pages are
// shared only among the processes given. Needs CAP_SYS_ADMIN to see frame numbers.
class Pages {
public:
    Pages() { findZeroPages(); }

    // Counts the pages the process maps (and lists them in `mine`); false when the
    // frames cannot be seen.
    bool add(pid_t pid, std::vector<std::uint64_t>* mine = nullptr)
    {
        std::string proc = "/proc/" + std::to_string(pid);
        int pagemap = open((proc + "/pagemap").c_str(), O_RDONLY);
        if (pagemap < 0)
            return false;
        bool seen = true;
        std::ifstream smaps(proc + "/smaps");
        std::string line;
        std::uint64_t start = 0, end = 0;
        bool skip = false;
        std::vector<std::uint64_t> entries;
        while (std::getline(smaps, line)) {
            unsigned long long a = 0, b = 0;
            auto space = line.find(' ');
            if (space != std::string::npos && line.find('-') < space &&
                std::sscanf(line.c_str(), "%llx-%llx", &a, &b) == 2) {
                start = a;
                end = b;
                // Frames the kernel maps itself, which smaps does not count.
                skip = line.find("[vvar") != std::string::npos || line.find("[vsyscall]") != std::string::npos;
                continue;
            }
            if (line.rfind("Rss:", 0) != 0 || skip || std::atol(line.c_str() + 4) == 0)
                continue;
            const std::uint64_t page = 4096;
            for (std::uint64_t at = start; at < end;) {
                std::uint64_t n = std::min<std::uint64_t>((end - at) / page, 1 << 16);
                entries.resize(n);
                ssize_t got = pread(pagemap, entries.data(), n * 8, static_cast<off_t>(at / page * 8));
                if (got <= 0)
                    break;
                for (ssize_t i = 0; i < got / 8; ++i) {
                    const std::uint64_t e = entries[i];
                    if (!(e >> 63 & 1))
                        continue;  // not present
                    const std::uint64_t frame = e & ((1ULL << 55) - 1);
                    if (frame == 0) {
                        seen = false;
                        continue;
                    }
                    if (isZero(frame))
                        continue;
                    ++m_count[frame];
                    if (mine)
                        mine->push_back(frame);
                }
                at += static_cast<std::uint64_t>(got / 8) * page;
            }
        }
        close(pagemap);
        return seen;
    }

    // kB of PSS of these frames' mappings, each divided among every mapping added.
    double pssKb(const std::vector<std::uint64_t>& frames) const
    {
        double pages = 0;
        for (std::uint64_t f : frames)
            pages += 1.0 / m_count.at(f);
        return pages * 4;
    }

private:
    // The zero pages (the small one and, where there is one, the huge one) are mapped
    // everywhere and counted nowhere; find their frames by reading unwritten memory.
    void findZeroPages()
    {
        const size_t huge = 2 << 20;
        void* area = mmap(nullptr, 2 * huge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return;
        auto* small = static_cast<volatile char*>(area);
        auto* aligned = reinterpret_cast<volatile char*>(
            (reinterpret_cast<std::uintptr_t>(area) + huge) & ~(std::uintptr_t(huge) - 1));
        madvise(const_cast<char*>(aligned), huge, MADV_HUGEPAGE);
        (void)small[0];
        (void)aligned[0];
        int pagemap = open("/proc/self/pagemap", O_RDONLY);
        for (volatile char* p : {small, aligned}) {
            std::uint64_t e = 0;
            if (pagemap >= 0 &&
                pread(pagemap, &e, 8, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(p) / 4096 * 8)) == 8 &&
                (e >> 63 & 1) && (e & ((1ULL << 55) - 1)))
                m_zero.push_back(e & ((1ULL << 55) - 1));
        }
        if (pagemap >= 0)
            close(pagemap);
        munmap(area, 2 * huge);
        if (m_zero.size() == 2 && m_zero[1] == m_zero[0])
            m_zero.pop_back();
    }
    bool isZero(std::uint64_t frame) const
    {
        if (!m_zero.empty() && frame == m_zero[0])
            return true;
        // The huge zero page is 512 small frames from its first.
        return m_zero.size() == 2 && frame >= m_zero[1] && frame < m_zero[1] + 512;
    }

    std::unordered_map<std::uint64_t, std::uint32_t> m_count;
    std::vector<std::uint64_t> m_zero;
};
// ---------------------------------------------------------------- X

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(const Rect& o) const
    {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

struct Damage {
    double at;
    Rect area;
};

class Screen {
public:
    explicit Screen(const std::string& display)
    {
        XSetIOErrorHandler(xIoError);
        m_dpy = XOpenDisplay(display.c_str());
        if (!m_dpy)
            fail("cannot open display " + display);
        m_root = DefaultRootWindow(m_dpy);
        int error = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(m_dpy, &m_damageEvent, &error))
            fail("no DAMAGE extension");
        if (!XTestQueryExtension(m_dpy, &error, &error, &major, &minor))
            fail("no XTEST extension");
        XSelectInput(m_dpy, m_root, SubstructureNotifyMask);
        XDamageCreate(m_dpy, m_root, XDamageReportRawRectangles);
        // Keep the pointer off the middle of the screen, where the window opens.
        XTestFakeMotionEvent(m_dpy, 0, 0, 0, 0);
        XSync(m_dpy, False);
    }
    ~Screen() { XCloseDisplay(m_dpy); }

    Window window() const { return m_window; }
    Rect windowRect() const { return m_rect; }
    double mappedAt() const { return m_mappedAt; }

    // Reads events until the deadline; returns false when the deadline passed.
    // Every damage is appended to the log; stops early once `enough` says so.
    template <class Enough>
    bool pump(double deadline, Enough enough)
    {
        for (;;) {
            while (XPending(m_dpy)) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                take(ev);
            }
            if (enough())
                return true;
            double left = deadline - nowMs();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min(left, 50.0)) + 1);
        }
    }

    const std::vector<Damage>& log() const { return m_log; }

    // When the last damage inside the window came; -1 before any.
    double lastDamageInWindow() const
    {
        for (auto it = m_log.rbegin(); it != m_log.rend(); ++it)
            if (it->area.intersects(m_rect))
                return it->at;
        return -1;
    }

    void movePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_dpy, 0, x, y, 0);
        XFlush(m_dpy);
    }
    void click(int x, int y)
    {
        XTestFakeMotionEvent(m_dpy, 0, x, y, 0);
        pressAndRelease();
    }
    void pressAndRelease(unsigned button = 1)
    {
        XTestFakeButtonEvent(m_dpy, button, True, 0);
        XTestFakeButtonEvent(m_dpy, button, False, 0);
        XFlush(m_dpy);
    }
    void key(const std::string& name)
    {
        KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol)
            fail("unknown key " + name);
        KeyCode code = XKeysymToKeycode(m_dpy, sym);
        // There is no window manager: give the window the focus as one would.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        if (focus != m_window)
            XSetInputFocus(m_dpy, m_window, RevertToPointerRoot, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, True, 0);
        XTestFakeKeyEvent(m_dpy, code, False, 0);
        XFlush(m_dpy);
    }

    // Writes the window's pixels as a PPM file.
    void shoot(const std::string& path)
    {
        XImage* img = XGetImage(m_dpy, m_root, m_rect.x, m_rect.y, m_rect.w, m_rect.h, AllPlanes,
                                ZPixmap);
        if (!img)
            return;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fprintf(f, "P6\n%d %d\n255\n", m_rect.w, m_rect.h);
            for (int y = 0; y < m_rect.h; ++y)
                for (int x = 0; x < m_rect.w; ++x) {
                    unsigned long px = XGetPixel(img, x, y);
                    unsigned char rgb[3] = {static_cast<unsigned char>(px >> 16),
                                            static_cast<unsigned char>(px >> 8),
                                            static_cast<unsigned char>(px)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }
        XDestroyImage(img);
    }

    // Only a window with this title counts as the program's (Wine maps helper windows
    // of its own first); empty: the first the program maps.
    void requireTitle(const std::string& title) { m_title = title; }

private:
    bool titled(Window window)
    {
        if (m_title.empty())
            return true;
        const Atom name = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_dpy, window, name, 0, 256, False, utf8, &type, &format, &count, &left, &data) ==
                Success && data) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title == m_title;
    }

    void take(XEvent& ev)
    {
        double at = nowMs();
        if (ev.type == m_damageEvent + XDamageNotify) {
            auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            m_log.push_back({at, {d->area.x, d->area.y, d->area.width, d->area.height}});
        } else if (ev.type == MapNotify && ev.xmap.event == m_root && !ev.xmap.override_redirect &&
                   m_window == 0 && titled(ev.xmap.window)) {
            m_window = ev.xmap.window;
            m_mappedAt = at;
            XWindowAttributes a;
            if (XGetWindowAttributes(m_dpy, m_window, &a))
                m_rect = {a.x, a.y, a.width, a.height};
        } else if (ev.type == ConfigureNotify && ev.xconfigure.window == m_window && m_window) {
            m_rect = {ev.xconfigure.x, ev.xconfigure.y, ev.xconfigure.width, ev.xconfigure.height};
        }
    }

    Display* m_dpy = nullptr;
    Window m_root = 0;
    int m_damageEvent = 0;
    Window m_window = 0;
    std::string m_title;
    Rect m_rect;
    double m_mappedAt = 0;
    std::vector<Damage> m_log;
};

// Whether the union of the damage since index `from` covers the rectangle.
bool covered(const std::vector<Damage>& log, size_t from, const Rect& r)
{
    Region region = XCreateRegion();
    for (size_t i = from; i < log.size(); ++i) {
        XRectangle x{static_cast<short>(log[i].area.x), static_cast<short>(log[i].area.y),
                     static_cast<unsigned short>(log[i].area.w),
                     static_cast<unsigned short>(log[i].area.h)};
        XUnionRectWithRegion(&x, region, region);
    }
    bool in = XRectInRegion(region, r.x, r.y, r.w, r.h) == RectangleIn;
    XDestroyRegion(region);
    return in;
}

// ---------------------------------------------------------------- run

struct Options {
    std::string label;
    std::string session;  // the directory `xbench serve` writes to
    std::string cwd;
    std::vector<std::string> env;
    std::vector<std::string> steps;
    std::vector<std::string> argv;
    std::string shot;
    std::string title;  // the program's window is the first mapped with this title
    int clientW = 0, clientH = 0;  // client area at the bottom left of the window
    int originX = -1, originY = -1;  // or an explicit offset of the client area
    double settleMin = 2000, settleQuiet = 500, idle = 10'000, idleAfter = 5000, timeout = 120'000;
    double quiet = 250;    // quiet time after every input step
    double clickWait = 2000;  // longest wait for one click's repaint
    bool warmUp = false;   // only start, settle and stop
};

Rect parseRect(const std::string& s)
{
    Rect r;
    if (std::sscanf(s.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
        fail("bad rectangle " + s);
    return r;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

std::string fmt(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

struct Session {
    std::string display, bus, runtime;
    pid_t pid = -1;  // the `xbench serve` above the server and the bus
};

Session readSession(const std::string& dir)
{
    Session s;
    std::ifstream in(dir + "/session");
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "display") s.display = value;
        else if (key == "bus") s.bus = value;
        else if (key == "runtime") s.runtime = value;
        else if (key == "pid") s.pid = std::atoi(value.c_str());
    }
    if (s.display.empty() || s.pid <= 0 || kill(s.pid, 0) != 0)
        fail("no session running in " + dir);
    return s;
}

// The program's environment: the same for every program, whatever the caller had.
// A few settings of the user's pass through; the session gives the rest.
std::vector<std::pair<std::string, std::string>> childEnvironment(const Session& s, const Options& o)
{
    std::vector<std::pair<std::string, std::string>> env;
    static const char* const kKept[] = {"PATH", "HOME", "USER", "LOGNAME", "SHELL", "LANG", "LANGUAGE", "TZ"};
    for (const char* key : kKept)
        if (const char* v = std::getenv(key))
            env.emplace_back(key, v);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_", 3) == 0 && std::strchr(*e, '='))
            env.emplace_back(std::string(*e, std::strchr(*e, '=')), std::strchr(*e, '=') + 1);
    env.emplace_back("DISPLAY", s.display);
    if (!s.bus.empty())
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS", s.bus);
    if (!s.runtime.empty())
        env.emplace_back("XDG_RUNTIME_DIR", s.runtime);
    for (const std::string& kv : o.env) {
        auto eq = kv.find('=');
        std::string key = kv.substr(0, eq);
        env.erase(std::remove_if(env.begin(), env.end(), [&](const auto& p) { return p.first == key; }),
                  env.end());
        if (eq != std::string::npos)
            env.emplace_back(key, kv.substr(eq + 1));
    }
    return env;
}

struct Memory {
    long rss = 0, pss = 0, uss = 0, pssAnon = 0, pssFile = 0;
};

Memory memoryOf(const std::vector<pid_t>& pids)
{
    Memory m;
    for (pid_t pid : pids) {
        auto r = readKeyed("/proc/" + std::to_string(pid) + "/smaps_rollup");
        m.rss += r["Rss"];
        m.pss += r["Pss"];
        m.uss += r["Private_Clean"] + r["Private_Dirty"];
        m.pssAnon += r["Pss_Anon"];
        m.pssFile += r["Pss_File"];
    }
    return m;
}

// kB of PSS of the program's processes with pages shared only among them and the
// session's; negative when the frames cannot be seen.
double ownPssKb(const std::vector<pid_t>& program, const std::vector<pid_t>& session)
{
    Pages pages;
    std::vector<std::uint64_t> mine;
    bool seen = true;
    for (pid_t p : program)
        seen = pages.add(p, &mine) && seen;
    for (pid_t p : session)
        seen = pages.add(p) && seen;
    return seen ? pages.pssKb(mine) : -1;
}

int run(const Options& o)
{
    // Whatever the program leaves running when it daemonizes stays ours to end.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    Session session;
    if (!o.session.empty())
        session = readSession(o.session);
    else
        session.display = startXvfb();
    auto connection = std::make_unique<Screen>(session.display);
    Screen& screen = *connection;
    screen.requireTitle(o.title);
    auto sessionProcesses = [&] {
        return session.pid > 0 ? treeOf(session.pid, false) : treeOf(g_xvfb, true);
    };

    // The program's path is taken from here, not from the directory it starts in.
    std::string program = o.argv[0];
    if (program.find('/') != std::string::npos) {
        char* full = realpath(program.c_str(), nullptr);
        if (!full)
            fail("no program " + program);
        program = full;
        std::free(full);
    }
    const auto env = childEnvironment(session, o);

    double start = nowMs();
    g_child = fork();
    if (g_child < 0)
        fail("fork");
    if (g_child == 0) {
        setpgid(0, 0);
        clearenv();
        for (const auto& [key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
            _exit(126);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (!std::getenv("XBENCH_VERBOSE"))
            dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : o.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(program.c_str(), args.data());
        _exit(127);
    }
    setpgid(g_child, g_child);
    double deadline = start + o.timeout;

    auto alive = [] {
        int status = 0;
        if (waitpid(g_child, &status, WNOHANG) == 0)
            return true;
        std::fprintf(stderr, "xbench: the program ended with %s %d\n",
                     WIFEXITED(status) ? "exit code" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    };

    // The program's threads, looked at often enough that one ending early still counts.
    Threads threads;
    std::vector<pid_t> programPids{g_child};
    double lookedAt = 0;
    auto lookNow = [&] {
        programPids = treeOf(g_child, true);
        threads.look(programPids);
        lookedAt = nowMs();
    };
    auto lookNowAndThen = [&](double every) {
        if (nowMs() - lookedAt >= every) {
            threads.look(programPids);
            lookedAt = nowMs();
        }
    };

    // First paint.
    double firstPaint = -1;
    screen.pump(deadline, [&] {
        if (!alive())
            fail("the program exited before it painted");
        if (screen.window())
            for (const Damage& d : screen.log())
                if (d.at >= screen.mappedAt() && d.area.intersects(screen.windowRect())) {
                    firstPaint = d.at;
                    return true;
                }
        lookNowAndThen(10);
        return false;
    });
    if (firstPaint < 0)
        fail("no window painted within the time limit");
    threads.look(programPids);  // at once; the scan for new processes comes after
    lookNow();
    const double startupCpu = threads.totals().cpuMs;
    if (const char* shot = std::getenv("XBENCH_FIRST_SHOT"))
        screen.shoot(shot);  // what the first damage left on the screen

    // Settle.
    auto waitQuiet = [&](double notBefore, double quietMs, double limit) {
        return screen.pump(std::min(deadline, limit), [&] {
            lookNowAndThen(100);
            double t = nowMs();
            double last = screen.lastDamageInWindow();
            return t >= notBefore && t - std::max(last, 0.0) >= quietMs;
        });
    };
    bool settled = waitQuiet(firstPaint + o.settleMin, o.settleQuiet, firstPaint + o.settleMin + 20'000);
    if (!alive())
        fail("the program exited while settling");
    double settledAt = nowMs();
    lookNow();
    const double settleCpu = threads.totals().cpuMs;

    const Memory mem = memoryOf(programPids);
    const double ownPss = ownPssKb(programPids, sessionProcesses());
    if (const char* maps = std::getenv("XBENCH_MAPS")) {
        // What the program has mapped once settled, for finding what it loads.
        std::ifstream in("/proc/" + std::to_string(g_child) + "/smaps");
        std::ofstream out(maps);
        out << in.rdbuf();
    }

    std::ostringstream out;
    out << "label=" << o.label << (o.warmUp ? " warmup=1" : "") << " map_ms=" << fmt(screen.mappedAt() - start)
        << " first_paint_ms=" << fmt(firstPaint - start) << " startup_cpu_ms=" << fmt(startupCpu)
        << " settled=" << (settled ? 1 : 0) << " settle_ms=" << fmt(settledAt - start)
        << " settle_cpu_ms=" << fmt(settleCpu) << " rss_kb=" << mem.rss << " pss_own_kb="
        << (ownPss < 0 ? std::string("none") : std::to_string(std::lround(ownPss)))
        << " uss_kb=" << mem.uss << " pss_kb=" << mem.pss << " pss_anon_kb=" << mem.pssAnon
        << " pss_file_kb=" << mem.pssFile << " threads=" << liveThreads(programPids);

    // Idle: no input for a while; what the threads did meanwhile.
    auto idle = [&](const char* name, double ms) {
        size_t from = screen.log().size();
        lookNow();
        auto before = threads.totals();
        screen.pump(nowMs() + ms, [&] {
            lookNowAndThen(100);
            return false;
        });
        lookNow();
        auto after = threads.totals();
        long damage = 0;
        for (size_t i = from; i < screen.log().size(); ++i)
            if (screen.log()[i].area.intersects(screen.windowRect()))
                ++damage;
        out << " " << name << "_ms=" << fmt(ms) << " " << name << "_cpu_ms=" << fmt(after.cpuMs - before.cpuMs)
            << " " << name << "_wakeups=" << (after.switches - before.switches) << " " << name
            << "_damage=" << damage << " " << name << "_wakers=" << threads.wakers(before, after);
    };

    Rect win = screen.windowRect();
    if (!o.warmUp) {
        idle("idle", o.idle);
        if (!alive())
            fail("the program exited while idling");
        win = screen.windowRect();
    }
    int ox = o.originX >= 0 ? o.originX : (o.clientW ? win.w - o.clientW : 0);
    int oy = o.originY >= 0 ? o.originY : (o.clientH ? win.h - o.clientH : 0);
    auto toScreen = [&](Rect r) {
        r.x += win.x + ox;
        r.y += win.y + oy;
        return r;
    };

    if (!o.shot.empty())
        screen.shoot(o.shot);

    // Input steps.
    for (const std::string& step : o.warmUp ? std::vector<std::string>{} : o.steps) {
        auto parts = split(step, ':');
        const std::string& what = parts[0];
        if (what == "click" && parts.size() == 2) {
            int x = 0, y = 0;
            std::sscanf(parts[1].c_str(), "%d,%d", &x, &y);
            screen.movePointer(win.x + ox + x, win.y + oy + y);
            waitQuiet(0, o.quiet, nowMs() + 5000);
            screen.pressAndRelease();
            waitQuiet(0, o.quiet, nowMs() + 10'000);
        } else if (what == "key" && parts.size() == 2) {
            screen.key(parts[1]);
            waitQuiet(0, o.quiet, nowMs() + 10'000);
        } else if (what == "wait" && parts.size() == 2) {
            screen.pump(nowMs() + std::atof(parts[1].c_str()), [] { return false; });
        } else if (what == "measure" && (parts.size() == 5 || parts.size() == 6)) {
            // measure:NAME:A:B:N[:BUTTON] with A and B cell rectangles; the hole starts in B.
            // A and B the same cell: one cell's repaint (winemine's, with the right button,
            // which marks and unmarks it).
            Rect cells[2] = {toScreen(parseRect(parts[2])), toScreen(parseRect(parts[3]))};
            int n = std::atoi(parts[4].c_str());
            const unsigned button = parts.size() == 6 ? static_cast<unsigned>(std::atoi(parts[5].c_str())) : 1;
            std::vector<double> times, firsts;
            int misses = 0;
            for (int i = 0; i < n && misses == 0; ++i) {
                const Rect& tile = cells[i % 2];
                const Rect& hole = cells[1 - i % 2];
                screen.movePointer(tile.x + tile.w / 2, tile.y + tile.h / 2);
                waitQuiet(0, o.quiet, nowMs() + 5000);
                size_t from = screen.log().size();
                double t0 = nowMs();
                screen.pressAndRelease(button);
                double t1 = -1, first = -1;
                screen.pump(std::min(deadline, t0 + o.clickWait), [&] {
                    for (size_t d = from; first < 0 && d < screen.log().size(); ++d)
                        if (screen.log()[d].area.intersects(tile) || screen.log()[d].area.intersects(hole))
                            first = screen.log()[d].at;
                    if (covered(screen.log(), from, tile) && covered(screen.log(), from, hole)) {
                        t1 = screen.log().back().at;
                        return true;
                    }
                    return false;
                });
                if (t1 < 0) {
                    ++misses;
                } else {
                    times.push_back(t1 - t0);
                    firsts.push_back(first - t0);
                }
                waitQuiet(0, o.quiet, nowMs() + 5000);
            }
            out << " click_" << parts[1] << "_ms=";
            for (size_t i = 0; i < times.size(); ++i)
                out << (i ? "," : "") << fmt(times[i]);
            if (times.empty())
                out << "none";
            out << " click_" << parts[1] << "_first_ms=";
            for (size_t i = 0; i < firsts.size(); ++i)
                out << (i ? "," : "") << fmt(firsts[i]);
            if (firsts.empty())
                out << "none";
            out << " click_" << parts[1] << "_misses=" << misses;
        } else {
            fail("bad step " + step);
        }
        if (!alive())
            fail("the program exited during " + step);
    }

    if (!o.warmUp && o.idleAfter > 0) {
        // After the moves: what keeps running once the board is still.
        waitQuiet(0, 1000, nowMs() + 10'000);
        idle("after", o.idleAfter);
        if (!alive())
            fail("the program exited while idling after the steps");
        out << " rss_end_kb=" << memoryOf(treeOf(g_child, true)).rss;
    }
    out << " window=" << win.w << "x" << win.h;

    if (std::getenv("XBENCH_TRACE"))
        for (const Damage& d : screen.log())
            std::fprintf(stderr, "damage %9.3f ms  %d,%d %dx%d\n", d.at - start, d.area.x, d.area.y,
                         d.area.w, d.area.h);
    std::cout << out.str() << std::endl;
    connection.reset();  // before the server goes
    cleanUp();
    return 0;
}

// ---------------------------------------------------------------- serve

volatile sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

// An X server and a session bus that live across launches, as a desktop's do.
int serve(const std::string& dir)
{
    // The bus starts services that leave it (the accessibility bus): they are ours.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction stop {};
    stop.sa_handler = onStop;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &stop, nullptr);

    const std::string display = startXvfb();
    setenv("DISPLAY", display.c_str(), 1);
    std::string runtime;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) {
        runtime = r;
    } else {
        runtime = dir + "/runtime";
        if (mkdir(runtime.c_str(), 0700) != 0 && errno != EEXIST)
            fail("cannot make " + runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    const std::string bus = spawnReporting(g_bus, "the session bus", {"dbus-daemon", "--session", "--nofork"},
                                           "--print-address=");
    const std::string file = dir + "/session";
    {
        std::ofstream f(file + ".new");
        f << "display=" << display << "\nbus=" << bus << "\nruntime=" << runtime << "\npid=" << getpid() << "\n";
        if (!f)
            fail("cannot write " + file);
    }
    if (rename((file + ".new").c_str(), file.c_str()) != 0)
        fail("cannot write " + file);

    // Collect what ends until told to stop, or until the server or the bus goes.
    int code = 0;
    while (!g_stop) {
        int status = 0;
        pid_t p = waitpid(-1, &status, WNOHANG);
        if (p == g_xvfb || p == g_bus) {
            std::fprintf(stderr, "xbench: the %s of %s ended\n", p == g_xvfb ? "X server" : "session bus",
                         dir.c_str());
            (p == g_xvfb ? g_xvfb : g_bus) = -1;
            code = 1;
            break;
        }
        if (p <= 0)
            poll(nullptr, 0, 200);
    }
    unlink(file.c_str());
    cleanUp();
    return code;
}

// ---------------------------------------------------------------- table

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string num(double x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(x) >= 100 ? "%.0f" : "%.3g", x);
    return buf;
}

using Samples = std::map<std::string, std::map<std::string, std::vector<double>>>;  // label, metric

int table(const std::string& path, const std::vector<std::string>& baselines, const std::vector<std::string>& only)
{
    // Click metrics pool every click of every run; warm-up launches are kept apart.
    Samples data, warmUps;
    std::vector<std::string> labels;
    std::map<std::string, std::map<std::string, std::map<std::string, long>>> wakers;  // label, idle, thread
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::map<std::string, std::string> kv;
        while (fields >> field) {
            auto eq = field.find('=');
            if (eq != std::string::npos)
                kv[field.substr(0, eq)] = field.substr(eq + 1);
        }
        const std::string label = kv["label"];
        if (label.empty())
            continue;
        const bool warmUp = kv.count("warmup") != 0;
        if (!only.empty() && std::find(only.begin(), only.end(), label) == only.end())
            continue;
        if (!warmUp && std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
        for (auto& [key, value] : kv) {
            if (key == "label" || key == "window" || key == "warmup")
                continue;
            if (key.size() > 7 && key.compare(key.size() - 7, 7, "_wakers") == 0) {
                for (const std::string& w : split(value, ';'))
                    if (auto colon = w.rfind(':'); colon != std::string::npos)
                        wakers[label][key.substr(0, key.size() - 7)][w.substr(0, colon)] +=
                            std::atol(w.c_str() + colon + 1);
                continue;
            }
            for (const std::string& v : split(value, ','))
                if (v != "none")
                    (warmUp ? warmUps : data)[label][key].push_back(std::atof(v.c_str()));
        }
    }
    static const std::vector<std::pair<std::string, std::string>> kMetrics = {
        {"map_ms", "exec to first window mapped (the program's own start), ms"},
        {"first_paint_ms", "exec to first paint, ms"},
        {"startup_cpu_ms", "start-up CPU to first paint, ms"},
        {"settle_cpu_ms", "CPU to settled, ms"},
        {"rss_kb", "RSS settled, kB"},
        {"pss_own_kb", "PSS among own processes, kB"},
        {"uss_kb", "USS (private), kB"},
        {"pss_kb", "PSS machine-wide, kB"},
        {"rss_end_kb", "RSS at the end, kB"},
        {"threads", "threads"},
        {"idle_wakeups", "idle on setup: wake-ups"},
        {"idle_cpu_ms", "idle on setup: CPU, ms"},
        {"idle_damage", "idle on setup: repaints"},
        {"after_wakeups", "idle after the clicks: wake-ups"},
        {"after_cpu_ms", "idle after the clicks: CPU, ms"},
        {"after_damage", "idle after the clicks: repaints"},
    };
    std::vector<std::pair<std::string, std::string>> metrics = kMetrics;
    std::vector<std::string> clickKeys;
    for (auto& [label, m] : data)
        for (auto& [key, v] : m)
            if (key.rfind("click_", 0) == 0 &&
                std::find(clickKeys.begin(), clickKeys.end(), key) == clickKeys.end())
                clickKeys.push_back(key);
    std::sort(clickKeys.begin(), clickKeys.end());
    for (const std::string& k : clickKeys) {
        const auto endsWith = [&](const char* end) {
            const size_t n = std::strlen(end);
            return k.size() > n && k.compare(k.size() - n, n, end) == 0;
        };
        if (endsWith("_misses"))
            metrics.push_back({k, k.substr(6, k.size() - 13) + ": missed clicks (per run)"});
        else if (endsWith("_first_ms"))
            metrics.push_back({k, k.substr(6, k.size() - 15) + ": click to first repaint of a cell, ms (all clicks)"});
        else
            metrics.push_back({k, k.substr(6, k.size() - 9) + ": click to every cell it repaints, ms (all clicks)"});
    }

    auto cell = [](const std::vector<double>& v) {
        if (v.empty())
            return std::string("-");
        return num(median(v)) + " [" + num(*std::min_element(v.begin(), v.end())) + "–" +
               num(*std::max_element(v.begin(), v.end())) + "]";
    };
    // A ratio column for every label against every baseline, a baseline only against the ones before it.
    auto compared = [&](const std::string& l, const std::string& b) {
        auto lb = std::find(baselines.begin(), baselines.end(), l);
        auto bb = std::find(baselines.begin(), baselines.end(), b);
        return l != b && (lb == baselines.end() || lb < bb) && std::find(labels.begin(), labels.end(), b) != labels.end();
    };
    std::printf("median [min–max]; runs per label:");
    for (const std::string& l : labels)
        std::printf(" %s %zu", l.c_str(), data[l]["first_paint_ms"].size());
    std::printf("\n\n| metric |");
    for (const std::string& l : labels)
        std::printf(" %s |", l.c_str());
    for (const std::string& b : baselines)
        for (const std::string& l : labels)
            if (compared(l, b))
                std::printf(" %s / %s |", l.c_str(), b.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < labels.size(); ++i)
        std::printf("---|");
    for (const std::string& b : baselines)
        for (const std::string& l : labels)
            if (compared(l, b))
                std::printf("---|");
    std::printf("\n");
    for (auto& [key, title] : metrics) {
        bool any = false;
        for (const std::string& l : labels)
            any = any || !data[l][key].empty();
        if (!any)
            continue;
        std::printf("| %s |", title.c_str());
        for (const std::string& l : labels)
            std::printf(" %s |", cell(data[l][key]).c_str());
        for (const std::string& b : baselines)
            for (const std::string& l : labels) {
                if (!compared(l, b))
                    continue;
                const auto& mine = data[l][key];
                const auto& theirs = data[b][key];
                if (mine.empty() || theirs.empty() || median(theirs) == 0)
                    std::printf(" - |");
                else
                    std::printf(" %.2f |", median(mine) / median(theirs));
            }
        std::printf("\n");
    }

    bool anyWoke = false;
    for (const std::string& l : labels)
        for (const auto& [idle, byThread] : wakers[l])
            anyWoke = anyWoke || !byThread.empty();
    if (anyWoke) {
        std::printf("\nThreads that woke while idle, wake-ups over all runs:\n");
        for (const std::string& l : labels)
            for (const char* idle : {"idle", "after"}) {
                const auto& byThread = wakers[l][idle];
                if (byThread.empty())
                    continue;
                std::printf("  %s, %s:", l.c_str(), std::strcmp(idle, "idle") == 0 ? "on setup" : "after the clicks");
                for (const auto& [thread, n] : byThread)
                    std::printf(" %s %ld", thread.c_str(), n);
                std::printf("\n");
            }
    }
    if (!warmUps.empty()) {
        std::printf("\nWarm-up launches, one on each fresh server before the measured ones (not in the table):\n");
        for (const std::string& l : labels) {
            auto& m = warmUps[l];
            std::printf("  %s: first paint %s ms, start-up CPU %s ms, RSS %s kB\n", l.c_str(),
                        m["first_paint_ms"].empty() ? "-" : num(median(m["first_paint_ms"])).c_str(),
                        m["startup_cpu_ms"].empty() ? "-" : num(median(m["startup_cpu_ms"])).c_str(),
                        m["rss_kb"].empty() ? "-" : num(median(m["rss_kb"])).c_str());
        }
    }
    return 0;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: xbench serve DIR\n"
                 "       xbench run --label NAME [--session DIR] [--warm-up] [--cwd DIR] [--env K=V|--env K]...\n"
                 "                  [--title TITLE] [--client WxH] [--origin X,Y] [--settle-min MS] [--settle-quiet MS]\n"
                 "                  [--idle MS] [--idle-after MS] [--timeout MS] [--shot FILE.ppm]\n"
                 "                  [--step click:X,Y | key:KEYSYM | wait:MS | measure:NAME:A:B:N]...\n"
                 "                  -- program [args...]\n"
                 "       xbench table FILE [--labels LABEL,...] [BASELINE-LABEL...]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage();
    std::string mode = argv[1];
    if (mode == "table") {
        if (argc < 3)
            usage();
        std::vector<std::string> only;
        int first = 3;
        if (argc > 4 && std::strcmp(argv[3], "--labels") == 0) {
            only = split(argv[4], ',');
            first = 5;
        }
        return table(argv[2], std::vector<std::string>(argv + first, argv + argc), only);
    }
    if (mode == "serve") {
        if (argc != 3)
            usage();
        signal(SIGPIPE, SIG_IGN);
        return serve(argv[2]);
    }
    if (mode != "run")
        usage();

    Options o;
    int i = 2;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc)
            fail(std::string("missing value for ") + name);
        return argv[++i];
    };
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            o.argv.assign(argv + i + 1, argv + argc);
            break;
        }
        if (a == "--label") o.label = value("--label");
        else if (a == "--session") o.session = value("--session");
        else if (a == "--warm-up") o.warmUp = true;
        else if (a == "--cwd") o.cwd = value("--cwd");
        else if (a == "--env") o.env.push_back(value("--env"));
        else if (a == "--step") o.steps.push_back(value("--step"));
        else if (a == "--shot") o.shot = value("--shot");
        else if (a == "--title") o.title = value("--title");
        else if (a == "--client") std::sscanf(value("--client").c_str(), "%dx%d", &o.clientW, &o.clientH);
        else if (a == "--origin") std::sscanf(value("--origin").c_str(), "%d,%d", &o.originX, &o.originY);
        else if (a == "--settle-min") o.settleMin = std::atof(value("--settle-min").c_str());
        else if (a == "--settle-quiet") o.settleQuiet = std::atof(value("--settle-quiet").c_str());
        else if (a == "--idle") o.idle = std::atof(value("--idle").c_str());
        else if (a == "--idle-after") o.idleAfter = std::atof(value("--idle-after").c_str());
        else if (a == "--timeout") o.timeout = std::atof(value("--timeout").c_str());
        else usage();
    }
    if (o.argv.empty() || o.label.empty())
        usage();

    signal(SIGALRM, onSignal);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGPIPE, SIG_IGN);
    // A backstop beyond every wait's own deadline.
    alarm(static_cast<unsigned>((o.timeout + o.idle + o.idleAfter) / 1000) + 60);
    return run(o);
}

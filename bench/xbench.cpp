// An X client that starts a program on a fresh Xvfb and measures it from outside:
// time to the first painted frame, memory once settled, the cost of idling, and
// the time from a synthetic click on a tile to the repaint of both cells.
//
//   xbench run --label NAME [options] -- program [args...]
//       prints one line of key=value results
//   xbench table FILE [BASELINE...]
//       prints median and min-max of every metric per label, with ratios
//
// Definitions:
//   first paint  the first damage on the screen inside the program's top-level
//                window after that window's MapNotify (damage is tracked on the
//                root window, so every drawing the program does is seen, whether
//                it lands in the top-level window or in a child window)
//   settled      at least --settle-min ms after the first paint and no damage
//                inside the window for --settle-quiet ms
//   idle         --idle ms right after settling, with no input
//   click        XTest press and release at the centre of a cell; the latency runs
//                from just before the press to the moment the damage received
//                since then covers both the clicked cell and the hole's cell

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- processes

pid_t g_xvfb = -1;
pid_t g_child = -1;  // also the id of its process group

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void reap(pid_t pid, bool group)
{
    if (pid <= 0)
        return;
    if (group)
        kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            break;
        usleep(10'000);
    }
    if (group)
        kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
}

void cleanUp()
{
    pid_t child = g_child, xvfb = g_xvfb;
    g_child = g_xvfb = -1;
    reap(child, true);
    reap(xvfb, false);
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
    if (g_xvfb > 0)
        kill(g_xvfb, SIGKILL);
    _exit(sig == SIGALRM ? 3 : 128 + sig);
}

int xIoError(Display*)
{
    fail("the X server went away");
}

// Starts Xvfb and returns its display name, e.g. ":7".
std::string startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        fail("pipe");
    g_xvfb = fork();
    if (g_xvfb < 0)
        fail("fork");
    if (g_xvfb == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setpgid(0, 0);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    double deadline = nowMs() + 10'000;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int left = static_cast<int>(deadline - nowMs());
        if (left <= 0)
            fail("Xvfb did not report its display");
        if (poll(&p, 1, left) <= 0)
            continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0)
            fail("Xvfb did not start");
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return ":" + number;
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

struct Usage {
    double cpuTicksMs = 0;  // utime + stime of the whole process, from stat
    double cpuRunMs = 0;    // time on CPU summed over the live threads, from schedstat
    long switches = 0;      // voluntary + involuntary, summed over the live threads
    int threads = 0;
    std::map<std::string, long> switchesByThread;  // by thread id and name
};

Usage usageOf(pid_t pid)
{
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(all.substr(close + 2));
        std::vector<std::string> f;
        std::string s;
        while (fields >> s)
            f.push_back(s);
        // Fields from the state on: utime is the 12th and stime the 13th after it.
        if (f.size() > 12)
            u.cpuTicksMs = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) * 1000.0 /
                           sysconf(_SC_CLK_TCK);
    }
    for (const std::string& task : tasksOf(pid)) {
        auto status = readKeyed(task + "/status");
        const long n = status["voluntary_ctxt_switches"] + status["nonvoluntary_ctxt_switches"];
        u.switches += n;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        for (char& c : name)
            if (c == ' ' || c == ',' || c == '=')
                c = '_';
        u.switchesByThread[name + "#" + task.substr(task.rfind('/') + 1)] = n;
        std::ifstream sched(task + "/schedstat");
        double ns = 0;
        if (sched >> ns)
            u.cpuRunMs += ns / 1e6;
        ++u.threads;
    }
    return u;
}

// The threads that switched while idling, as name:count,...; "none" when none did.
std::string wakers(const Usage& before, const Usage& after)
{
    std::string list;
    for (const auto& [thread, n] : after.switchesByThread) {
        auto was = before.switchesByThread.find(thread);
        long d = n - (was == before.switchesByThread.end() ? 0 : was->second);
        if (d > 0)
            list += (list.empty() ? "" : ";") + thread.substr(0, thread.find('#')) + ":" + std::to_string(d);
    }
    return list.empty() ? "none" : list;
}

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

    // Damage inside the window since index `from`.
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
    void pressAndRelease()
    {
        XTestFakeButtonEvent(m_dpy, 1, True, 0);
        XTestFakeButtonEvent(m_dpy, 1, False, 0);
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

private:
    void take(XEvent& ev)
    {
        double at = nowMs();
        if (ev.type == m_damageEvent + XDamageNotify) {
            auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            m_log.push_back({at, {d->area.x, d->area.y, d->area.width, d->area.height}});
        } else if (ev.type == MapNotify && ev.xmap.event == m_root && !ev.xmap.override_redirect &&
                   m_window == 0) {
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
    std::string cwd;
    std::vector<std::string> env;
    std::vector<std::string> steps;
    std::vector<std::string> argv;
    std::string shot;
    int clientW = 0, clientH = 0;  // client area at the bottom left of the window
    int originX = -1, originY = -1;  // or an explicit offset of the client area
    double settleMin = 2000, settleQuiet = 500, idle = 10'000, timeout = 120'000;
    double quiet = 250;    // quiet time after every input step
    double clickWait = 2000;  // longest wait for one click's repaint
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

int run(const Options& o)
{
    std::string display = startXvfb();
    auto connection = std::make_unique<Screen>(display);
    Screen& screen = *connection;

    // The program's path is taken from here, not from the directory it starts in.
    std::string program = o.argv[0];
    if (program.find('/') != std::string::npos) {
        char* full = realpath(program.c_str(), nullptr);
        if (!full)
            fail("no program " + program);
        program = full;
        std::free(full);
    }

    double start = nowMs();
    g_child = fork();
    if (g_child < 0)
        fail("fork");
    if (g_child == 0) {
        setpgid(0, 0);
        setenv("DISPLAY", display.c_str(), 1);
        for (const std::string& kv : o.env) {
            auto eq = kv.find('=');
            if (eq == std::string::npos)
                unsetenv(kv.c_str());
            else
                setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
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

    // First paint.
    double firstPaint = -1;
    screen.pump(deadline, [&] {
        if (!alive())
            fail("the program exited before it painted");
        if (!screen.window())
            return false;
        for (const Damage& d : screen.log())
            if (d.at >= screen.mappedAt() && d.area.intersects(screen.windowRect())) {
                firstPaint = d.at;
                return true;
            }
        return false;
    });
    if (firstPaint < 0)
        fail("no window painted within the time limit");
    if (const char* shot = std::getenv("XBENCH_FIRST_SHOT"))
        screen.shoot(shot);  // what the first damage left on the screen

    // Settle.
    auto waitQuiet = [&](double notBefore, double quietMs, double limit) {
        return screen.pump(std::min(deadline, limit), [&] {
            double t = nowMs();
            double last = screen.lastDamageInWindow();
            return t >= notBefore && t - std::max(last, 0.0) >= quietMs;
        });
    };
    bool settled = waitQuiet(firstPaint + o.settleMin, o.settleQuiet, firstPaint + o.settleMin + 20'000);
    if (!alive())
        fail("the program exited while settling");
    double settledAt = nowMs();

    pid_t pid = g_child;
    auto mem = readKeyed("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (const char* maps = std::getenv("XBENCH_MAPS")) {
        // What the program has mapped once settled, for finding what it loads.
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream out(maps);
        out << in.rdbuf();
    }

    // Idle.
    size_t idleFrom = screen.log().size();
    Usage before = usageOf(pid);
    screen.pump(nowMs() + o.idle, [] { return false; });
    Usage after = usageOf(pid);
    long idleDamage = 0;
    for (size_t i = idleFrom; i < screen.log().size(); ++i)
        if (screen.log()[i].area.intersects(screen.windowRect()))
            ++idleDamage;

    Rect win = screen.windowRect();
    int ox = o.originX >= 0 ? o.originX : (o.clientW ? win.w - o.clientW : 0);
    int oy = o.originY >= 0 ? o.originY : (o.clientH ? win.h - o.clientH : 0);
    auto toScreen = [&](Rect r) {
        r.x += win.x + ox;
        r.y += win.y + oy;
        return r;
    };

    if (!o.shot.empty())
        screen.shoot(o.shot);

    std::ostringstream out;
    out << "label=" << o.label << " map_ms=" << fmt(screen.mappedAt() - start)
        << " first_paint_ms=" << fmt(firstPaint - start) << " settled=" << (settled ? 1 : 0)
        << " settle_ms=" << fmt(settledAt - start) << " pss_kb=" << mem["Pss"]
        << " rss_kb=" << mem["Rss"] << " pss_anon_kb=" << mem["Pss_Anon"]
        << " pss_file_kb=" << mem["Pss_File"] << " threads=" << after.threads
        << " idle_ms=" << fmt(o.idle) << " idle_cpu_ms=" << fmt(after.cpuTicksMs - before.cpuTicksMs)
        << " idle_run_ms=" << fmt(after.cpuRunMs - before.cpuRunMs)
        << " idle_ctxsw=" << (after.switches - before.switches) << " idle_damage=" << idleDamage
        << " idle_wakers=" << wakers(before, after)
        << " window=" << win.w << "x" << win.h;

    // Input steps.
    for (const std::string& step : o.steps) {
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
        } else if (what == "measure" && parts.size() == 5) {
            // measure:NAME:A:B:N with A and B cell rectangles; the hole starts in B.
            Rect cells[2] = {toScreen(parseRect(parts[2])), toScreen(parseRect(parts[3]))};
            int n = std::atoi(parts[4].c_str());
            std::vector<double> times;
            int misses = 0;
            for (int i = 0; i < n && misses == 0; ++i) {
                const Rect& tile = cells[i % 2];
                const Rect& hole = cells[1 - i % 2];
                screen.movePointer(tile.x + tile.w / 2, tile.y + tile.h / 2);
                waitQuiet(0, o.quiet, nowMs() + 5000);
                size_t from = screen.log().size();
                double t0 = nowMs();
                screen.pressAndRelease();
                double t1 = -1;
                screen.pump(std::min(deadline, t0 + o.clickWait), [&] {
                    if (covered(screen.log(), from, tile) && covered(screen.log(), from, hole)) {
                        t1 = screen.log().back().at;
                        return true;
                    }
                    return false;
                });
                if (t1 < 0)
                    ++misses;
                else
                    times.push_back(t1 - t0);
                waitQuiet(0, o.quiet, nowMs() + 5000);
            }
            out << " click_" << parts[1] << "_ms=";
            for (size_t i = 0; i < times.size(); ++i)
                out << (i ? "," : "") << fmt(times[i]);
            if (times.empty())
                out << "none";
            out << " click_" << parts[1] << "_misses=" << misses;
        } else {
            fail("bad step " + step);
        }
        if (!alive())
            fail("the program exited during " + step);
    }

    if (std::getenv("XBENCH_TRACE"))
        for (const Damage& d : screen.log())
            std::fprintf(stderr, "damage %9.3f ms  %d,%d %dx%d\n", d.at - start, d.area.x, d.area.y,
                         d.area.w, d.area.h);
    std::cout << out.str() << std::endl;
    connection.reset();  // before the server goes
    cleanUp();
    return 0;
}

// ---------------------------------------------------------------- table

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int table(const std::string& path, const std::vector<std::string>& baselines)
{
    // label -> metric -> samples; click metrics pool every click of every run.
    std::map<std::string, std::map<std::string, std::vector<double>>> data;
    std::vector<std::string> labels;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field, label;
        std::map<std::string, std::string> kv;
        while (fields >> field) {
            auto eq = field.find('=');
            if (eq != std::string::npos)
                kv[field.substr(0, eq)] = field.substr(eq + 1);
        }
        label = kv["label"];
        if (label.empty())
            continue;
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
        for (auto& [key, value] : kv) {
            if (key == "label" || key == "window" || key == "idle_wakers")
                continue;
            for (const std::string& v : split(value, ','))
                if (v != "none")
                    data[label][key].push_back(std::atof(v.c_str()));
        }
    }
    static const std::vector<std::pair<std::string, std::string>> kMetrics = {
        {"first_paint_ms", "exec to first paint, ms"},
        {"map_ms", "exec to map, ms"},
        {"pss_kb", "PSS, kB"},
        {"rss_kb", "RSS, kB"},
        {"pss_anon_kb", "PSS anonymous, kB"},
        {"pss_file_kb", "PSS file-backed, kB"},
        {"threads", "threads"},
        {"idle_ms", "idle: its length, ms"},
        {"idle_cpu_ms", "idle: CPU utime+stime, ms"},
        {"idle_run_ms", "idle: CPU on-core (schedstat), ms"},
        {"idle_ctxsw", "idle: context switches"},
        {"idle_damage", "idle: damage events"},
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
        bool misses = k.size() > 7 && k.compare(k.size() - 7, 7, "_misses") == 0;
        metrics.push_back({k, misses ? k.substr(6, k.size() - 13) + ": missed clicks (per run)"
                                     : k.substr(6, k.size() - 9) + ": click to repaint, ms (all clicks)"});
    }

    auto cell = [](const std::vector<double>& v) {
        if (v.empty())
            return std::string("-");
        auto num = [](double x) {
            char buf[32];
            std::snprintf(buf, sizeof buf, std::fabs(x) >= 100 ? "%.0f" : "%.3g", x);
            return std::string(buf);
        };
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
    return 0;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: xbench run --label NAME [--cwd DIR] [--env K=V|--env K]... [--client WxH]\n"
                 "                  [--origin X,Y] [--settle-min MS] [--settle-quiet MS] [--idle MS]\n"
                 "                  [--timeout MS] [--shot FILE.ppm]\n"
                 "                  [--step click:X,Y | key:KEYSYM | wait:MS | measure:NAME:A:B:N]...\n"
                 "                  -- program [args...]\n"
                 "       xbench table FILE [BASELINE-LABEL...]\n");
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
        return table(argv[2], std::vector<std::string>(argv + 3, argv + argc));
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
        else if (a == "--cwd") o.cwd = value("--cwd");
        else if (a == "--env") o.env.push_back(value("--env"));
        else if (a == "--step") o.steps.push_back(value("--step"));
        else if (a == "--shot") o.shot = value("--shot");
        else if (a == "--client") std::sscanf(value("--client").c_str(), "%dx%d", &o.clientW, &o.clientH);
        else if (a == "--origin") std::sscanf(value("--origin").c_str(), "%d,%d", &o.originX, &o.originY);
        else if (a == "--settle-min") o.settleMin = std::atof(value("--settle-min").c_str());
        else if (a == "--settle-quiet") o.settleQuiet = std::atof(value("--settle-quiet").c_str());
        else if (a == "--idle") o.idle = std::atof(value("--idle").c_str());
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
    alarm(static_cast<unsigned>(o.timeout / 1000) + 60);
    return run(o);
}

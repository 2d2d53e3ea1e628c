// The game-level tests' driver for the browser build: every call is carried to
// tests/web/driver.mjs, which plays the page in headless Chromium, and its answer back.
#include "tests/web/web_driver.h"

#include <stdexcept>

namespace test {

namespace {

// The names are the browser's own, so the arrows are "ArrowUp" and not "Up". The switch has no
// default, so a compiler that warns about unhandled enumerators can point at a Key added without a
// name here.
const char* keyName(Key key)
{
    switch (key) {
    case Key::Enter: return "Enter";
    case Key::Escape: return "Escape";
    case Key::Space: return "Space";
    case Key::Tab: return "Tab";
    case Key::Up: return "ArrowUp";
    case Key::Down: return "ArrowDown";
    case Key::Left: return "ArrowLeft";
    case Key::Right: return "ArrowRight";
    case Key::F1: return "F1";
    case Key::F2: return "F2";
    case Key::F3: return "F3";
    case Key::F10: return "F10";
    }
    // Reached only by a value outside the cases above; chord() would then end in a bare "Alt+" or
    // be empty.
    return "";
}

// Playwright's name of a key with its modifiers: "Alt+F2", "Shift+Tab".
std::string chord(Key key, int modifiers)
{
    // The modifiers are a bit mask, so several may be set at once. They are added in a fixed order
    // whatever the caller wrote: kShift | kAlt with Key::F2 gives "Alt+Shift+F2", and no modifiers
    // gives "F2".
    std::string s;
    if (modifiers & kControl)
        s += "Control+";
    if (modifiers & kAlt)
        s += "Alt+";
    if (modifiers & kShift)
        s += "Shift+";
    return s + keyName(key);
}

// Reads a rectangle sent as left, top, width and height, not as right and bottom edges.
Rect rectOf(const Json& j)
{
    return {static_cast<int>(j["left"].integer()), static_cast<int>(j["top"].integer()),
            static_cast<int>(j["width"].integer()), static_cast<int>(j["height"].integer())};
}

// The words of the "answerBoxes" op. leaveBoxesOpen() sends one more, "leave", that has no
// BoxAnswer.
const char* answerName(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Enter: return "enter";
    case BoxAnswer::Escape: return "escape";
    case BoxAnswer::Button: return "button";
    case BoxAnswer::TitleBarClose: return "close";
    }
    return "";
}

}  // namespace

// Starts nothing: the node process comes up with the first call, and m_folder stays null until
// start().
WebDriver::WebDriver() = default;

JsonLinesProcess& WebDriver::node()
{
    // Made on first use and kept until the program ends, so drivers created one after another for
    // the tests share it, and unavailable() can use it before there is a driver at all.
    static JsonLinesProcess process({"node", SDV_WEB_DRIVER_SCRIPT});
    return process;
}

std::string WebDriver::unavailable()
{
    const Json answer = node().call(Request("ready"));
    // No "missing" in the answer means the page can be played. Otherwise the reason is passed on,
    // and the test program's main prints it and exits with 77.
    return answer["missing"].isNull() ? std::string() : answer["missing"].string();
}

// For questions. Boxes listed in the answer are not read here, so an op during which a box may be
// answered has to go through act() or its box never reaches boxes().
Json WebDriver::value(const Request& request)
{
    return node().call(request)["value"];
}

Json WebDriver::act(const Request& request)
{
    Json answer = node().call(request);
    // Both branches come out as one array value, which the loop keeps alive while it runs; an
    // answer without "boxes" simply gives no turns.
    for (const Json& box : answer["boxes"].isNull() ? Json::Array{} : answer["boxes"].array())
        m_boxes.push_back({box["title"].string(), box["text"].string(), box["icon"].string()});
    // The whole answer is returned, so a caller can note the boxes and still read "value", as
    // remakeMainForm() does.
    return answer;
}

std::string WebDriver::backEnd() { return "web"; }

void WebDriver::start()
{
    // Cleared before the request, so that boxes left from an earlier game are dropped while those
    // answered during this start are kept.
    m_boxes.clear();
    // The folder must exist before the request below, which hands its path to the page.
    m_folder = std::make_unique<GameFolder>();
    act(Request("start").arg("folder", m_folder->path().string()));
}

void WebDriver::stop()
{
    act(Request("stop"));
    // Let go only once the page has been told to stop. From here until the next start() the file
    // methods have no folder to work on.
    m_folder.reset();
}

// The folder on disk first, then the page's file system as it.
void WebDriver::removeFile(const std::string& name)
{
    // Needs the folder made by start(). A "start" sent through call() does not set m_folder.
    m_folder->remove(name);
    act(Request("removeFile").arg("name", name));
}
void WebDriver::restoreFile(const std::string& name)
{
    m_folder->restore(name);
    act(Request("restoreFile").arg("name", name));
}
void WebDriver::renameFile(const std::string& from, const std::string& to)
{
    m_folder->rename(from, to);
    act(Request("renameFile").arg("from", from).arg("to", to));
}
// Goes through act() because a failing start both returns its error text and may put up a box:
// without click.wav the text begins "EMCIDeviceError: " and boxes() then holds "Application
// Error".
std::string WebDriver::remakeMainForm() { return act(Request("remakeMainForm"))["value"].string(); }

void WebDriver::tick() { act(Request("tick")); }
bool WebDriver::timerEnabled() { return value(Request("timerEnabled")).boolean(); }
void WebDriver::setTimerEnabled(bool enabled) { act(Request("setTimerEnabled").arg("enabled", enabled)); }
int WebDriver::timerInterval() { return static_cast<int>(value(Request("timerInterval")).integer()); }
void WebDriver::wait(int milliseconds) { act(Request("wait").arg("ms", milliseconds)); }

int WebDriver::state(const std::string& name) { return static_cast<int>(value(Request("state").arg("name", name)).integer()); }
void WebDriver::arrange(const std::string& board) { act(Request("arrange").arg("board", board)); }

void WebDriver::show(const std::string& form) { act(Request("show").arg("form", form)); }
void WebDriver::hide(const std::string& form) { act(Request("hide").arg("form", form)); }
bool WebDriver::exists(const std::string& form, const std::string& control)
{
    return value(Request("exists").arg("form", form).arg("name", control)).boolean();
}
// An empty control asks about the window itself, as the tests do with shown("Form2", "").
bool WebDriver::shown(const std::string& form, const std::string& control)
{
    return value(Request("shown").arg("form", form).arg("name", control)).boolean();
}
bool WebDriver::enabled(const std::string& form, const std::string& control)
{
    return value(Request("enabled").arg("form", form).arg("name", control)).boolean();
}
// The form and the control joined by a dot, such as "Form1.b1".
std::string WebDriver::focus() { return value(Request("focus")).string(); }
std::string WebDriver::activeForm() { return value(Request("activeForm")).string(); }
std::string WebDriver::text(const std::string& form, const std::string& control)
{
    return value(Request("text").arg("form", form).arg("name", control)).string();
}
std::string WebDriver::iconText(const std::string& form) { return value(Request("iconText").arg("form", form)).string(); }
bool WebDriver::hasCloseButton(const std::string& form) { return value(Request("hasCloseButton").arg("form", form)).boolean(); }
Rect WebDriver::frame(const std::string& form) { return rectOf(value(Request("frame").arg("form", form))); }
Rect WebDriver::workArea() { return rectOf(value(Request("workArea"))); }
void WebDriver::moveBy(const std::string& form, int dx, int dy)
{
    act(Request("moveBy").arg("form", form).arg("dx", dx).arg("dy", dy));
}
Rect WebDriver::place(const std::string& form, const std::string& control)
{
    return rectOf(value(Request("place").arg("form", form).arg("name", control)));
}
std::string WebDriver::controlAt(const std::string& form, int x, int y)
{
    return value(Request("controlAt").arg("form", form).arg("x", x).arg("y", y)).string();
}
int WebDriver::tileShown(int cell) { return static_cast<int>(value(Request("tileShown").arg("cell", cell)).integer()); }
Font WebDriver::font(const std::string& form, const std::string& control)
{
    // One request for the four fields, so they describe the same moment.
    const Json f = value(Request("font").arg("form", form).arg("name", control));
    return {f["family"].string(), static_cast<int>(f["pixelHeight"].integer()), f["bold"].boolean(), f["italic"].boolean()};
}
std::vector<std::string> WebDriver::tabOrder(const std::string& form)
{
    std::vector<std::string> names;
    // Held here: a range over the array of a temporary would outlive it.
    const Json order = value(Request("tabOrder").arg("form", form));
    for (const Json& name : order.array())
        names.push_back(name.string());
    return names;
}
int WebDriver::linesInView(const std::string& form, const std::string& control)
{
    return static_cast<int>(value(Request("linesInView").arg("form", form).arg("name", control)).integer());
}

std::uint32_t WebDriver::pixel(const std::string& form, const std::string& control, int x, int y)
{
    // Converted straight to unsigned, without the step through int the other numbers take, which a
    // value above 2147483647 would not fit.
    return static_cast<std::uint32_t>(value(Request("pixel").arg("form", form).arg("name", control).arg("x", x).arg("y", y)).integer());
}
Rect WebDriver::inkBounds(const std::string& form, const std::string& control)
{
    return rectOf(value(Request("inkBounds").arg("form", form).arg("name", control)));
}
bool WebDriver::menuChecked(const std::string& caption) { return value(Request("menuChecked").arg("caption", caption)).boolean(); }
void WebDriver::chooseMenu(const std::string& caption) { act(Request("chooseMenu").arg("caption", caption)); }
bool WebDriver::playing(const std::string& player) { return value(Request("playing").arg("player", player)).boolean(); }

void WebDriver::click(const std::string& form, const std::string& control)
{
    act(Request("click").arg("form", form).arg("name", control));
}
void WebDriver::clickAt(const std::string& form, int x, int y) { act(Request("clickAt").arg("form", form).arg("x", x).arg("y", y)); }
void WebDriver::chooseItem(const std::string& form, const std::string& group, const std::string& item)
{
    act(Request("chooseItem").arg("form", form).arg("name", group).arg("item", item));
}
void WebDriver::key(Key key, int modifiers) { act(Request("key").arg("key", chord(key, modifiers))); }
// The same op as key(), but the chord is sent as given, so it reaches keys that Key has no
// enumerator for, such as "KeyJ".
void WebDriver::press(const std::string& chord) { act(Request("key").arg("key", chord)); }
void WebDriver::type(const std::string& text) { act(Request("type").arg("text", text)); }
void WebDriver::keyInMenu(const std::string& menu, Key key, int modifiers)
{
    act(Request("keyInMenu").arg("menu", menu).arg("key", chord(key, modifiers)));
}

// The button's caption is sent with every answer, though only BoxAnswer::Button names one, as in
// "&Yes".
void WebDriver::answerBoxes(BoxAnswer answer, const std::string& button)
{
    act(Request("answerBoxes").arg("answer", answerName(answer)).arg("button", button));
}
std::vector<Box> WebDriver::boxes()
{
    std::vector<Box> seen;
    // Hands the list over and leaves it empty, so each box is reported once. A test can call this
    // first to discard earlier boxes and then see just those of its next action.
    seen.swap(m_boxes);
    return seen;
}

// Lengths are in sample frames: 882 samples at a rate of 44100 last 20 ms. Nothing is emptied on
// this side, unlike boxes().
std::vector<PlayedSound> WebDriver::sounds()
{
    std::vector<PlayedSound> played;
    const Json list = value(Request("sounds"));
    for (const Json& s : list.array())
        played.push_back({static_cast<int>(s["samples"].integer()), static_cast<int>(s["rate"].integer()),
                          static_cast<int>(s["channels"].integer())});
    return played;
}

std::string WebDriver::pageText() { return value(Request("pageText")).string(); }

std::vector<std::string> WebDriver::foreignRequests()
{
    std::vector<std::string> urls;
    const Json list = value(Request("foreign"));
    for (const Json& url : list.array())
        urls.push_back(url.string());
    return urls;
}

// Shares its op with answerBoxes(), which is why the next answerBoxes() ends it.
void WebDriver::leaveBoxesOpen() { act(Request("answerBoxes").arg("answer", "leave")); }
void WebDriver::choosePhoto(int shift) { act(Request("choosePhoto").arg("shift", shift)); }
void WebDriver::cancelCustomSet() { act(Request("cancelCustomSet")); }
std::string WebDriver::customSetFiles() { return value(Request("customSetFiles")).string(); }
void WebDriver::failWritingOnto(const std::string& name) { act(Request("failWritingOnto").arg("name", name)); }

WebDriver::CustomSet WebDriver::customSet(const std::string& waitFor)
{
    // Status, refusal and progress come from a single answer and so belong together. waitFor is a
    // pattern, not plain text: a test passes alternatives separated by a bar.
    const Json state = value(Request("customSet").arg("waitFor", waitFor));
    return {state["status"].string(), state["refused"].boolean(), state["progress"].boolean()};
}

std::vector<int> WebDriver::handlersAroundAPassingWindow()
{
    std::vector<int> counts;
    // The counts keep the order of the answer: before the window, with it, after it. A test
    // expects the last to equal the first.
    const Json list = value(Request("passingWindow"));
    for (const Json& n : list.array())
        counts.push_back(static_cast<int>(n.integer()));
    return counts;
}

std::unique_ptr<GameDriver> makeDriver()
{
    return std::make_unique<WebDriver>();
}

}  // namespace test

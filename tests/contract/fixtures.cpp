// The contract rows' forms.
#include "tests/contract/fixtures.h"

#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/exception.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "tests/game/folder.h"

namespace test {

using namespace platform;

namespace {

// The name fills the first two fields of the spec, and the border, colour and font are fixed here;
// a form that needs another border has to spell out its own spec, as MenuFixture does for its
// second form.
FormSpec formSpec(const std::string& name, int width = 200, int height = 150)
{
    return {name, name, width, height, BorderStyle::Single, colors::Black, platform::Font{"MS Sans Serif", 10}};
}

Picture filled(int width, int height, std::uint32_t rgb)
{
    // The top byte is forced to 0xff so that the pixel is opaque: 0x0000ff is stored as
    // 0xff0000ff.
    return Picture(width, height, 0xff000000u | rgb);
}

std::string utf8(const std::filesystem::path& path)
{
    // In C++20 u8string() yields char8_t, which does not convert to std::string, so the bytes are
    // copied over unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path fromUtf8(const std::string& text)
{
    // A path built straight from a std::string would be read in the system's narrow encoding, on
    // Windows a code page; going through char8_t makes it UTF-8 everywhere.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The steps a fixture knows, by their first word; the rest of the step is the argument.
class Steps : public Fixture {
public:
    // Splits at the first space only, so an argument may hold spaces itself: "confirm Are you
    // sure" runs "confirm" with "Are you sure". An unknown verb comes back as text and is not
    // thrown; an exception from the step itself passes through to the caller.
    std::string act(const std::string& step) override
    {
        const std::size_t space = step.find(' ');
        const std::string verb = step.substr(0, space);
        // The test for npos matters: npos + 1 wraps to 0, and a bare "lines" would otherwise be
        // handed to its step as its own argument.
        const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
        const auto found = m_steps.find(verb);
        if (found == m_steps.end())
            return "no step " + step;
        return found->second(rest);
    }

protected:
    // Registering a verb again replaces the earlier step.
    void step(const std::string& verb, std::function<std::string(const std::string&)> run)
    {
        m_steps[verb] = std::move(run);
    }
    // Works for anything with an onClick, menu items included. The name is captured by value
    // because the handler runs long after the argument is gone. The handler writes to the base
    // class's m_counts, which outlives the controls, since a derived class's members are destroyed
    // first.
    template <class Control>
    void counted(Control& control, const std::string& name)
    {
        control.onClick([this, name] { ++m_counts[name]; });
    }
    // A graphic control's place, which a back end without a window for it cannot be asked:
    // "place NAME" gives "left top width height" at 96 DPI.
    void graphic(const std::string& name, const Bounds& bounds)
    {
        // Each call installs the same lambda again, harmlessly: it looks in m_places when the step
        // runs, so it also finds the places added later. A name that was not registered gives an
        // empty string, while a fixture that never calls graphic() answers "no step".
        m_steps["place"] = [this](const std::string& which) {
            const auto found = m_places.find(which);
            if (found == m_places.end())
                return std::string();
            const Bounds& b = found->second;
            return std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.width) + " " +
                   std::to_string(b.height);
        };
        // The bounds are the caller's and are not read from the control, so they must be kept
        // equal to those the control is constructed with.
        m_places[name] = bounds;
    }

private:
    std::map<std::string, std::function<std::string(const std::string&)>> m_steps;
    std::map<std::string, Bounds> m_places;
};

// Puts '|' between lines and none at the ends: "a" and "b" give "a|b". No lines and one empty line
// both give an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '|';
        text += lines[i];
    }
    return text;
}

// The default button, Enter, tab order and the memo keeping its keys; a radio group.
class EnterFixture final : public Steps {
public:
    EnterFixture()
    {
        counted(ok, "OK");
        counted(other, "Other");
        counted(hidden, "Hidden");
        counted(group, "Group");
        // The tab order is set by hand because it differs from the order of construction, which is
        // group, memo, hidden, other, ok. The button with the first place is then hidden, so the
        // order starts at a control that is not on the screen.
        hidden.setTabOrder(0);
        ok.setTabOrder(1);
        other.setTabOrder(2);
        group.setTabOrder(3);
        memo.setTabOrder(4);
        hidden.hide();
        group.setItemIndex(0);
        form.setDefaultButton(&ok);
        // The comma operator runs the call first and then yields the empty string the step must
        // return; the steps below that have nothing to read back do the same.
        step("hide", [this](const std::string& name) { return control(name)->hide(), std::string(); });
        step("show", [this](const std::string& name) { return control(name)->show(), std::string(); });
        step("disable", [this](const std::string& name) { return control(name)->setEnabled(false), std::string(); });
        step("read-only", [this](const std::string&) { return memo.setReadOnly(true), std::string(); });
        step("lines", [this](const std::string&) { return joined(memo.lines()); });
        step("index", [this](const std::string&) { return std::to_string(group.itemIndex()); });
        // std::stoi throws when the argument does not start with a number, so "choose" needs one.
        step("choose", [this](const std::string& index) { return group.setItemIndex(std::stoi(index)), std::string(); });
        step("reshow", [this](const std::string&) { return form.hide(), form.show(), std::string(); });
        form.show();
    }

private:
    // Looks up by the same names the controls are constructed with. The pointer is never null, as
    // an unknown name throws, and it is good for as long as the fixture lives.
    TControl* control(const std::string& name)
    {
        const std::map<std::string, TControl*> controls{
            {"OK", &ok}, {"Other", &other}, {"Hidden", &hidden}, {"Group", &group}, {"Memo", &memo}};
        const auto found = controls.find(name);
        if (found == controls.end())
            throw std::invalid_argument("no control " + name);
        return found->second;
    }

    // Declared before its controls because members are constructed in this order and destroyed in
    // reverse: the form exists when they are attached to it and outlives them. The other fixtures
    // depend on the same order.
    TForm form{formSpec("EnterForm")};
    TRadioGroup group{form, "Group", {5, 5, 100, 60}, "Kind", {"One", "Two", "Three"}};
    TMemo memo{form, "Memo", {110, 5, 80, 60}, {"line"}};
    TButton hidden{form, "Hidden", {5, 70, 60, 24}, "Hidden"};
    TButton other{form, "Other", {70, 100, 60, 24}, "Other"};
    TBitBtn ok{form, "OK", {5, 100, 60, 24}};
};

// Presses on a picture box and a button; windowed controls above graphic ones.
class CaptureFixture final : public Steps {
public:
    CaptureFixture()
    {
        behindButton.setPicture(filled(50, 50, 0xff0000));
        behindGroup.setPicture(filled(140, 120, 0xff0000));
        image.setPicture(filled(40, 40, 0x0000ff));
        counted(button, "Button");
        counted(image, "Image");
        // The pictures behind are counted under their own names, so a press on the button that
        // reached the picture below would show up as a count for "ImageA".
        counted(behindButton, "ImageA");
        counted(behindGroup, "ImageB");
        graphic("Image", {210, 10, 40, 40});
        graphic("ImageA", {10, 10, 50, 50});
        graphic("ImageB", {60, 0, 140, 120});
        // Hide and show ignore their argument and act on the free-standing picture alone.
        step("hide", [this](const std::string&) { return image.hide(), std::string(); });
        step("show", [this](const std::string&) { return image.show(), std::string(); });
        // Only the platform's own Exception is turned into the reply, as its message; any other
        // type leaves the step.
        step("load", [this](const std::string& name) {
            try {
                image.loadFromFile(name);
                return std::string("loaded");
            } catch (const Exception& e) {
                return std::string(e.what());
            }
        });
        form.show();
    }

private:
    TForm form{formSpec("StackForm", 260, 150)};
    TButton button{form, "Button", {10, 10, 50, 50}, "B"};
    TRadioGroup group{form, "Group", {70, 10, 100, 80}, "Choice", {"One", "Two"}};
    // Covers exactly the button's rectangle and is constructed after it, so creation order alone
    // would not put it behind.
    TImage behindButton{form, "ImageA", {10, 10, 50, 50}};
    // It spans 60 to 200 across and 0 to 120 down, the group 70 to 170 and 10 to 90: 10 pixels
    // show at the left and top, 30 at the right and bottom.
    TImage behindGroup{form, "ImageB", {60, 0, 140, 120}};  // sticks out of the group on every side
    TImage image{form, "Image", {210, 10, 40, 40}};
};

// Two labels: one centres its caption in a box of fixed size, the other starts at 5 by 5 and sizes
// itself to its caption. Only the first has a place known beforehand, so only that one is
// registered for "place".
class LabelFixture final : public Steps {
public:
    LabelFixture()
    {
        centred.setFont(platform::Font{"", 0, true, false, colors::Lime});
        centred.setAlignment(Alignment::Center);
        centred.setCaption("ОК");
        fitted.setFont(platform::Font{"", 0, false, false, colors::Lime});
        fitted.setAutoSize(true);
        fitted.setCaption("Сдвигайки v. 1.01");
        graphic("Centred", {0, 20, 200, 20});
        form.show();
    }

private:
    TForm form{formSpec("LabelForm")};
    TLabel centred{form, "Centred", {0, 20, 200, 20}};
    TLabel fitted{form, "Fitted", {10, 60, 5, 5}};
};

// Shows the pattern in a box of the picture's own size, so that each pixel read back can be
// compared with patternPixel() at the same x and y.
class PictureFixture final : public Steps {
public:
    PictureFixture()
    {
        Picture picture(kPatternSize, kPatternSize);
        // patternPixel() leaves the top byte empty, so opacity is added here: x 1, y 0 gives
        // 0x200000 and is stored as 0xff200000.
        for (int y = 0; y < kPatternSize; ++y)
            for (int x = 0; x < kPatternSize; ++x)
                picture.row(y)[x] = 0xff000000u | patternPixel(x, y);
        pattern.setPicture(std::move(picture));
        graphic("Pattern", {10, 10, kPatternSize, kPatternSize});
        form.show();
    }

private:
    TForm form{formSpec("PictureForm", 40, 40)};
    TImage pattern{form, "Pattern", {10, 10, kPatternSize, kPatternSize}};
};

// The confirmation box and the error reports.
class BoxFixture final : public Steps {
public:
    BoxFixture()
    {
        // The title belongs to the one Application of the process, so it stays set after this
        // fixture is gone.
        Application::instance().setTitle("Sdvigayki");
        // The exception leaves the click handler itself. The button is not counted, so count()
        // stays 0 for it.
        throwing.onClick([] { throw EReadError("Stream read error"); });
        step("confirm", [](const std::string& text) { return std::to_string(confirmYesNo(text)); });
        // The throw skips the assignment, so the reply is "stopped", and it is reached only if
        // dispatch() returns instead of letting the exception through.
        step("report", [](const std::string& message) {
            std::string after = "stopped";
            Application::instance().dispatch([&] {
                throw EFOpenError(message);
                after = "went on";
            });
            return after;
        });
        // An error that is not the platform's, reported the same way rather than leaving the event.
        step("fail", [](const std::string& message) {
            Application::instance().dispatch([&] { throw std::runtime_error(message); });
            return std::string("stopped");
        });
        form.show();
    }

private:
    TForm form{formSpec("BoxForm")};
    TButton throwing{form, "Throwing", {10, 10, 60, 24}, "Go"};
};

// A main menu whose check mark changes only through its handler, and whose shortcuts work
// from every window of the program: "about" shows another, with the focus in its memo.
class MenuFixture final : public Steps {
public:
    MenuFixture()
    {
        sound.onClick([this] {
            // Counts the state found before flipping it. From a checked start, the first pick
            // counts SoundSeenChecked and the second SoundSeenUnchecked; a back end that flipped
            // the mark on its own would count under the wrong name.
            m_counts[sound.checked() ? "SoundSeenChecked" : "SoundSeenUnchecked"]++;
            sound.setChecked(!sound.checked());
        });
        counted(exit, "Exit");
        counted(help, "Help");
        step("lines", [this](const std::string&) { return joined(text.lines()); });
        step("about", [this](const std::string&) { return about.show(), std::string(); });
        form.show();
    }

private:
    TForm form{formSpec("MenuForm")};
    TMainMenu menu{form};
    // These are references to items the menu hands out, and each initialiser uses the menu or a
    // submenu above it, so the order of these lines must be kept.
    TMenuItem& game = menu.addSubmenu("Menufile", "&Игра");
    TMenuItem& sound = menu.addItem(game, "menusounds", "&Звук", Key::F3, true);
    TMenuItem& exit = menu.addItem(game, "fileExit", "&Выход", Key::F10);
    TMenuItem& helpMenu = menu.addSubmenu("Menuhelp", "&Справка");
    TMenuItem& help = menu.addItem(helpMenu, "helphow", "&Как играть", Key::F1);
    TForm about{{"AboutForm", "AboutForm", 200, 150, BorderStyle::Dialog, colors::Black, platform::Font{"MS Sans Serif", 10}}};
    TMemo text{about, "Memo1", {5, 5, 190, 100}, {"about"}};
};

// A file asked for by another letter case than it was saved in: "lookup SAVED ASKED".
class LookupFixture final : public Steps {
public:
    LookupFixture()
    {
        step("lookup", [this](const std::string& names) {
            // Splits at the first space, so the saved name cannot contain one.
            const std::size_t space = names.find(' ');
            const std::string saved = names.substr(0, space);
            const std::string asked = names.substr(space + 1);
            std::random_device random;
            // The random suffix keeps a run apart from another at the same time and from files
            // left behind, which could otherwise satisfy the lookup.
            const std::filesystem::path folder =
                std::filesystem::temp_directory_path() / ("sdv-lookup-" + std::to_string(random()));
            std::filesystem::create_directories(folder);
            writeBmp(folder / fromUtf8(saved), 20, 20, 0x00ff00);
            std::string result;
            try {
                // Only the file's name changes its letter case; the folder is passed as it was
                // created.
                image.loadFromFile(utf8(folder / fromUtf8(asked)));
                // The saved picture is 20 wide, so the width shows that it really arrived and not
                // merely that nothing was thrown.
                result = image.picture().width == 20 ? "loaded" : "not loaded";
            } catch (const Exception& e) {
                result = e.what();
            }
            // Emptied so that a later lookup cannot find this picture's width of 20 and report
            // "loaded" by mistake.
            image.setPicture(Picture());
            std::filesystem::remove_all(folder);
            return result;
        });
        form.show();
    }

private:
    TForm form{formSpec("LookupForm")};
    TImage image{form, "Image", {0, 0, 20, 20}};
};

}  // namespace

// Names are compared exactly, letter case included. The constructors show the form, so it is
// already on the screen when this returns; the caller owns the fixture, and destroying it destroys
// its forms. A new fixture needs its own line here.
std::unique_ptr<Fixture> makeFixture(const std::string& name)
{
    if (name == "enter")
        return std::make_unique<EnterFixture>();
    if (name == "capture")
        return std::make_unique<CaptureFixture>();
    if (name == "label")
        return std::make_unique<LabelFixture>();
    if (name == "picture")
        return std::make_unique<PictureFixture>();
    if (name == "boxes")
        return std::make_unique<BoxFixture>();
    if (name == "menu")
        return std::make_unique<MenuFixture>();
    if (name == "lookup")
        return std::make_unique<LookupFixture>();
    return nullptr;
}

}  // namespace test

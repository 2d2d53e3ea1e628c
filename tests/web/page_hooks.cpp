// What the browser tests reach in the game where no screen shows it, linked only into
// the test build of the page (test-site/): the main form's state, a position put on the
// board, the forms shown and hidden as the program does, the timer's tick, and a window
// that comes and goes with a button, a menu and a timer, and the handlers held; and the
// contract rows' small forms.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/menu.h"
#include "platform/timer.h"
#include "platform/web/web.h"

#include "tests/contract/fixtures.h"
#include "tests/support/form1_probe.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace {

platform::TForm* formNamed(const std::string& name)
{
    if (name == "Form1")
        return Form1;
    if (name == "Form2")
        return Form2;
    if (name == "Form3")
        return Form3;
    return nullptr;
}

// A window with a handler of every kind: a button's click, its close button, a menu item
// with the F1 shortcut (which the main window's help item has too) and a timer's tick.
struct PassingForm {
    platform::TForm form{{"Passing", "Passing", 200, 100, platform::BorderStyle::Single, {212, 208, 200},
                          {"MS Sans Serif", 10}}};
    platform::TButton button{form, "Button1", {10, 10, 75, 25}, "&OK"};
    platform::TMainMenu menu{form};
    platform::TTimer timer{1000};
    int fired = 0;

    PassingForm()
    {
        button.onClick([this] { ++fired; });
        platform::TMenuItem& sub = menu.addSubmenu("Menu", "&Menu");
        menu.addItem(sub, "Help", "&Help", platform::Key::F1).onClick([this] { ++fired; });
        timer.onTimer([this] { ++fired; });
        timer.setEnabled(true);
        form.show();
    }
};

std::unique_ptr<PassingForm> g_passing;

// The contract rows' forms (tests/contract/fixtures.h), one fixture at a time.
std::unique_ptr<test::Fixture> g_fixture;
std::string g_acted;

}  // namespace

extern "C" {

// -1000000 for a name it does not know.
EMSCRIPTEN_KEEPALIVE int sdv_test_state(const char* name)
{
    const std::string n = name;
    if (!Form1)
        return -1000000;
    if (n == "timer.enabled")
        return Form1->Timer1->enabled() ? 1 : 0;
    return test::form1State(*Form1, n).value_or(-1000000);
}

// Captions on b1..b16 from "1 2 3 4 / … / 13 15 . 14", each cell shown when it has one.
EMSCRIPTEN_KEEPALIVE void sdv_test_arrange(const char* board)
{
    test::arrangeCells(*Form1, board);
}

EMSCRIPTEN_KEEPALIVE int sdv_test_show(const char* form, int shown)
{
    platform::TForm* f = formNamed(form);
    if (!f)
        return 0;
    if (shown)
        f->show();
    else
        f->hide();
    return 1;
}

EMSCRIPTEN_KEEPALIVE void sdv_test_tick()
{
    Form1->Timer1Timer();
}

EMSCRIPTEN_KEEPALIVE void sdv_test_set_timer(int enabled)
{
    Form1->Timer1->setEnabled(enabled != 0);
}

// Makes the passing window (made != 0) or destroys it; returns the handlers held then.
EMSCRIPTEN_KEEPALIVE int sdv_test_passing_form(int made)
{
    if (made)
        g_passing = std::make_unique<PassingForm>();
    else
        g_passing.reset();
    return platform::detail::liveHandlers();
}

// The contract's fixture made afresh (the one before destroyed), or none for "";
// returns 0 for a name it does not know.
EMSCRIPTEN_KEEPALIVE int sdv_test_fixture(const char* name)
{
    g_fixture.reset();
    if (*name == '\0')
        return 1;
    g_fixture = test::makeFixture(name);
    return g_fixture ? 1 : 0;
}

// A step of the fixture's, which may wait for a box's answer; what it read back.
EMSCRIPTEN_KEEPALIVE const char* sdv_test_act(const char* step)
{
    g_acted = g_fixture ? g_fixture->act(step) : std::string("no fixture");
    return g_acted.c_str();
}

EMSCRIPTEN_KEEPALIVE int sdv_test_count(const char* control)
{
    return g_fixture ? g_fixture->count(control) : 0;
}

}  // extern "C"

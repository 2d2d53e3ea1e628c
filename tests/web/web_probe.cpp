// The contract rows' probe for the browser build: the fixtures of the page's test build
// (tests/web/page_hooks.cpp) made in one page, each call carried to tests/web/driver.mjs
// through the game driver's process, as the game driver's are.
#include "tests/contract/probe.h"

#include <gtest/gtest.h>

#include "tests/game/folder.h"
#include "tests/web/web_driver.h"

namespace test {

namespace {

// One page for the whole program, made again only for another device-pixel ratio: the
// fixtures come and go in it.
class Page {
public:
    static Page& instance()
    {
        static Page page;
        return page;
    }

    WebDriver& driver() { return m_driver; }
    bool started() const { return m_ratio != 0; }

    void at(int ratio)
    {
        if (m_ratio == ratio)
            return;
        if (!m_folder)
            m_folder = std::make_unique<GameFolder>();
        m_driver.call(Request("start").arg("folder", m_folder->path().string()).arg("scale", ratio));
        m_driver.hide("Form1");  // the game's window out of the way of the fixtures'
        m_ratio = ratio;
    }

private:
    WebDriver m_driver;
    std::unique_ptr<GameFolder> m_folder;
    int m_ratio = 0;
};

class WebProbe final : public Probe {
public:
    std::string backEnd() override { return "web"; }

    // The picture's row wants the screen of twice the pixels; the rest a plain one.
    void open(const std::string& fixture) override
    {
        page().at(fixture == "picture" ? 2 : 1);
        d().call(Request("fixture").arg("name", fixture));
    }
    void close() override
    {
        if (!page().started())
            return;
        d().call(Request("fixture").arg("name", ""));
        d().answerBoxes(BoxAnswer::Enter);
        d().boxes();
    }
    std::string act(const std::string& step) override
    {
        return d().call(Request("act").arg("step", step))["value"].string();
    }
    int count(const std::string& control) override
    {
        return static_cast<int>(d().call(Request("count").arg("name", control))["value"].integer());
    }

    std::string focus() override { return d().focus(); }
    void focusOn(const std::string& form, const std::string& control) override
    {
        d().call(Request("focusOn").arg("form", form).arg("name", control));
    }
    void key(Key key, int modifiers) override { d().key(key, modifiers); }
    void click(const std::string& form, const std::string& control) override { d().click(form, control); }
    void clickAt(const std::string& form, int x, int y) override { d().clickAt(form, x, y); }
    void pressLosingCapture(const std::string& form, const std::string& control) override
    {
        d().call(Request("pressLosingCapture").arg("form", form).arg("name", control));
    }

    void chooseMenu(const std::string& form, const std::string& caption) override
    {
        d().call(Request("chooseMenu").arg("form", form).arg("caption", caption));
    }
    bool menuChecked(const std::string& form, const std::string& caption) override
    {
        return d().call(Request("menuChecked").arg("form", form).arg("caption", caption))["value"].boolean();
    }

    std::string text(const std::string& form, const std::string& control) override { return d().text(form, control); }
    Rect place(const std::string& form, const std::string& control) override { return d().place(form, control); }
    std::vector<std::uint32_t> pixels(const std::string& form, const std::string& control, int scale) override
    {
        std::vector<std::uint32_t> result;
        const Json list = d().call(Request("pixels").arg("form", form).arg("name", control).arg("scale", scale))["value"];
        for (const Json& p : list.array())
            result.push_back(static_cast<std::uint32_t>(p.integer()));
        return result;
    }

    void answerBoxes(BoxAnswer answer, const std::string& button) override { d().answerBoxes(answer, button); }
    std::vector<Box> boxes() override { return d().boxes(); }

private:
    static Page& page() { return Page::instance(); }
    static WebDriver& d() { return Page::instance().driver(); }
};

}  // namespace

std::unique_ptr<Probe> makeProbe()
{
    return std::make_unique<WebProbe>();
}

}  // namespace test

// Builds a window's controls from its table: one row per control, in creation order,
// each bound to the form's member that names it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/controls.h"

namespace ui {

enum class AtStart { Shown, Hidden, Disabled };

// Settings that only some kinds take.
enum Option : unsigned {
    NoOption = 0,
    Lowered = 1u << 0,     // bevel
    Raised = 1u << 1,      // bevel
    Frame = 1u << 2,       // bevel shape; a box without it
    Centered = 1u << 3,    // label text, picture, memo lines
    AutoSize = 1u << 4,    // label sized to its text
    ReadOnly = 1u << 5,    // memo
    ScrollBar = 1u << 6,   // memo: vertical scroll bar
};

// Entry `index` of an array member: the cells of a board.
template <class Form, class Control, std::size_t N>
struct Element {
    std::array<Control*, N> Form::*array;
    std::size_t index;
};

// The member a row's control is bound to; its type is the control's kind.
template <class Form>
using Slot = std::variant<platform::TBevel* Form::*, platform::TImage* Form::*, platform::TLabel* Form::*,
                          platform::TButton* Form::*, platform::TBitBtn* Form::*, platform::TRadioGroup* Form::*,
                          platform::TPanel* Form::*, platform::TMemo* Form::*, Element<Form, platform::TButton, 17>,
                          Element<Form, platform::TImage, 19>>;

template <class Form>
struct ControlSpec {
    Slot<Form> member;
    std::string name;
    int x, y, w, h;
    AtStart atStart;
    void (Form::*handler)() = nullptr;  // Click, for the kinds that have it
    const platform::Font* font = nullptr;
    int tab = -1;
    const char* text = nullptr;  // caption; a group's caption, then its items, or a memo's lines, separated by '\n'
    unsigned options = NoOption;
    platform::TPanel* Form::*parent = nullptr;  // a panel of an earlier row; the form when null
};

// Owns a window's controls.
class Controls {
public:
    Controls() = default;
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;
    // Children go before their panel.
    ~Controls()
    {
        while (!m_owned.empty())
            m_owned.pop_back();
    }

    template <class Form>
    void build(Form& form, const std::vector<ControlSpec<Form>>& table)
    {
        for (const ControlSpec<Form>& row : table)
            std::visit([&](auto member) { bind(form, member, row); }, row.member);
    }

private:
    template <class Form, class Control>
    void bind(Form& form, Control* Form::*member, const ControlSpec<Form>& row)
    {
        form.*member = add<Control>(form, row);
    }

    template <class Form, class Control, std::size_t N>
    void bind(Form& form, Element<Form, Control, N> element, const ControlSpec<Form>& row)
    {
        (form.*element.array).at(element.index) = add<Control>(form, row);
    }

    static std::vector<std::string> split(const char* text)
    {
        std::vector<std::string> parts(1);
        for (const char* c = text ? text : ""; *c; ++c) {
            if (*c == '\n')
                parts.emplace_back();
            else
                parts.back() += *c;
        }
        return parts;
    }

    template <class Control, class Form>
    Control* add(Form& form, const ControlSpec<Form>& row)
    {
        platform::TContainer& parent = row.parent ? static_cast<platform::TContainer&>(*(form.*row.parent))
                                                  : static_cast<platform::TContainer&>(form);
        const platform::Bounds bounds{row.x, row.y, row.w, row.h};
        const std::string text = row.text ? row.text : "";
        auto click = [&form, handler = row.handler] { (form.*handler)(); };
        std::unique_ptr<Control> control;

        if constexpr (std::is_same_v<Control, platform::TBevel>) {
            using Bevel = platform::TBevel;
            control = std::make_unique<Bevel>(parent, row.name, bounds,
                                              (row.options & Frame) ? Bevel::Shape::Frame : Bevel::Shape::Box,
                                              (row.options & Raised) ? Bevel::Style::Raised : Bevel::Style::Lowered);
        } else if constexpr (std::is_same_v<Control, platform::TImage>) {
            control = std::make_unique<Control>(parent, row.name, bounds);
            control->setCentered(row.options & Centered);
            if (row.handler)
                control->onClick(click);
        } else if constexpr (std::is_same_v<Control, platform::TLabel>) {
            control = std::make_unique<Control>(parent, row.name, bounds);
            control->setAlignment((row.options & Centered) ? platform::Alignment::Center : platform::Alignment::Left);
            control->setAutoSize(row.options & AutoSize);
            control->setCaption(text);
        } else if constexpr (std::is_same_v<Control, platform::TButton>) {
            control = std::make_unique<Control>(parent, row.name, bounds, text);
            if (row.handler)
                control->onClick(click);
        } else if constexpr (std::is_same_v<Control, platform::TBitBtn>) {
            control = std::make_unique<Control>(parent, row.name, bounds);
            if (row.handler)
                control->onClick(click);
        } else if constexpr (std::is_same_v<Control, platform::TRadioGroup>) {
            std::vector<std::string> lines = split(row.text);
            const std::string caption = lines.front();
            lines.erase(lines.begin());
            control = std::make_unique<Control>(parent, row.name, bounds, caption, lines);
            control->setItemIndex(0);
            if (row.handler)
                control->onClick(click);
        } else if constexpr (std::is_same_v<Control, platform::TPanel>) {
            control = std::make_unique<Control>(parent, row.name, bounds);
        } else if constexpr (std::is_same_v<Control, platform::TMemo>) {
            control = std::make_unique<Control>(parent, row.name, bounds, split(row.text));
            control->setReadOnly(row.options & ReadOnly);
            control->setVerticalScrollBar(row.options & ScrollBar);
            control->setCentered(row.options & Centered);
        }
        if (row.font)
            control->setFont(*row.font);
        if (row.tab >= 0)
            control->setTabOrder(row.tab);
        control->setVisible(row.atStart != AtStart::Hidden);
        control->setEnabled(row.atStart != AtStart::Disabled);
        Control* made = control.get();
        m_owned.push_back(std::move(control));
        return made;
    }

    std::vector<std::unique_ptr<platform::TControl>> m_owned;
};

}  // namespace ui

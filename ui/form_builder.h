// Builds a window's controls from its table: one row per control, in creation order.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace ui {

enum class Kind { Bevel, Image, Label, Button, OkButton, RadioGroup, Panel, Memo };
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

template <class Form>
struct ControlSpec {
    std::string name;
    Kind kind;
    int x, y, w, h;
    AtStart atStart;
    void (Form::*handler)() = nullptr;  // Click, for the kinds that have it
    const platform::Font* font = nullptr;
    int tab = -1;
    const char* text = nullptr;  // caption; items or lines separated by '\n'
    unsigned options = NoOption;
    const char* parent = nullptr;  // a panel of the same table; the form when null
};

// Owns a window's controls and finds them by name.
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
            add(form, row);
    }

    template <class T>
    T& get(const std::string& name) const
    {
        auto found = m_byName.find(name);
        T* control = found == m_byName.end() ? nullptr : dynamic_cast<T*>(found->second);
        if (!control)
            throw std::logic_error("no control " + name);
        return *control;
    }

private:
    template <class Form>
    void add(Form& form, const ControlSpec<Form>& row)
    {
        platform::TContainer& parent = row.parent ? static_cast<platform::TContainer&>(get<platform::TPanel>(row.parent))
                                                  : static_cast<platform::TContainer&>(form);
        const QString name = QString::fromStdString(row.name);
        const platform::Bounds bounds{row.x, row.y, row.w, row.h};
        const QString text = row.text ? QString::fromUtf8(row.text) : QString();
        auto click = [&form, handler = row.handler] { (form.*handler)(); };

        std::unique_ptr<platform::TControl> control;
        switch (row.kind) {
        case Kind::Bevel:
            control = std::make_unique<platform::TBevel>(
                parent, name, bounds,
                (row.options & Frame) ? platform::TBevel::Shape::Frame : platform::TBevel::Shape::Box,
                (row.options & Raised) ? platform::TBevel::Style::Raised : platform::TBevel::Style::Lowered);
            break;
        case Kind::Image: {
            auto image = std::make_unique<platform::TImage>(parent, name, bounds);
            image->setCentered(row.options & Centered);
            if (row.handler)
                image->onClick(click);
            control = std::move(image);
            break;
        }
        case Kind::Label: {
            auto label = std::make_unique<platform::TLabel>(parent, name, bounds);
            label->setAlignment((row.options & Centered) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
            label->setAutoSize(row.options & AutoSize);
            label->setCaption(text);
            control = std::move(label);
            break;
        }
        case Kind::Button:
        case Kind::OkButton: {
            std::unique_ptr<platform::TButton> button;
            if (row.kind == Kind::OkButton)
                button = std::make_unique<platform::TBitBtn>(parent, name, bounds);
            else
                button = std::make_unique<platform::TButton>(parent, name, bounds, text);
            if (row.handler)
                button->onClick(click);
            control = std::move(button);
            break;
        }
        case Kind::RadioGroup: {
            const QStringList lines = text.split('\n');
            auto group = std::make_unique<platform::TRadioGroup>(parent, name, bounds, lines.front(), lines.mid(1));
            group->setItemIndex(0);
            if (row.handler)
                group->onClick(click);
            control = std::move(group);
            break;
        }
        case Kind::Panel:
            control = std::make_unique<platform::TPanel>(parent, name, bounds);
            break;
        case Kind::Memo: {
            auto memo = std::make_unique<platform::TMemo>(parent, name, bounds, text.split('\n'));
            memo->setReadOnly(row.options & ReadOnly);
            memo->setVerticalScrollBar(row.options & ScrollBar);
            control = std::move(memo);
            break;
        }
        }
        if (row.font)
            control->setFont(*row.font);
        if (row.tab >= 0)
            control->setTabOrder(row.tab);
        control->setVisible(row.atStart != AtStart::Hidden);
        control->setEnabled(row.atStart != AtStart::Disabled);
        m_byName.emplace(row.name, control.get());
        m_owned.push_back(std::move(control));
    }

    std::vector<std::unique_ptr<platform::TControl>> m_owned;
    std::map<std::string, platform::TControl*> m_byName;
};

}  // namespace ui

// The About window.
#pragma once

#include "platform/form.h"
#include "ui/form_builder.h"

class TForm2 : public platform::TForm {
public:
    TForm2();
    ~TForm2() override;

    // Made by the first show.
    platform::TLabel* Label1 = nullptr;
    platform::TMemo* Memo1 = nullptr;
    platform::TBitBtn* button1 = nullptr;

    void Button1Click();

private:
    void buildControls();

    using Row = ui::ControlSpec<TForm2>;
    // Owns the controls that the three pointers above refer to, so nothing else may delete them
    // and they die with this member.
    ui::Controls m_controls;
};

extern TForm2* Form2;

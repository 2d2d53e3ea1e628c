// The How-to-play window.
#pragma once

#include "platform/form.h"
#include "ui/form_builder.h"

class TForm3 : public platform::TForm {
public:
    TForm3();
    ~TForm3() override;

    // Made by the first show.
    platform::TMemo* Memo1 = nullptr;
    platform::TBitBtn* Button1 = nullptr;

    void Button1Click();

private:
    void buildControls();

    using Row = ui::ControlSpec<TForm3>;
    ui::Controls m_controls;
};

extern TForm3* Form3;

// The About window: the program's name and version, its developer and where to write.
#include "ui/Unit2.h"

#include <string>

#include "assets/settings.h"

TForm2* Form2 = nullptr;

namespace {

using ui::AtStart;
using platform::colors::Black;
using platform::colors::Fuchsia;
using platform::colors::Lime;

const platform::Font kFormFont{"MS Sans Serif", 10};
const platform::Font kTitleFont{"Times New Roman", 16, true, true, Fuchsia};
const platform::Font kMemoFont{"MS Sans Serif", 15, false, false, Lime};

const platform::FormSpec kForm{"Form2", "О программе", 242, 177, platform::BorderStyle::Dialog, Black, kFormFont};

const std::string kMemoLines = std::string("Разработчик:\n") + settings::developerName + "\n\nОтзывы присылайте по адресам:\n"
                               + settings::fidoAddress + "\n" + settings::emailAddress;

}  // namespace

// Most games never open the window: its controls are made when it is first shown.
TForm2::TForm2() : platform::TForm(kForm)
{
    buildControlsOnFirstShow([this] { buildControls(); });
}

void TForm2::buildControls()
{
    const std::vector<Row> table = {
        //  member          name       x    y    w    h   at start        handler  font  tab  text  options
        {&TForm2::Label1,  "Label1",  58,   9, 126,  19, AtStart::Shown, nullptr, &kTitleFont, -1, "Сдвигайки v. 1.01", ui::AutoSize},
        {&TForm2::Memo1,   "Memo1",    8,  38, 225, 101, AtStart::Shown, nullptr, &kMemoFont, 0, kMemoLines.c_str(), ui::ReadOnly | ui::Centered},
        {&TForm2::button1, "button1", 91, 143,  61,  24, AtStart::Shown, &TForm2::Button1Click, nullptr, 1},
    };
    m_controls.build(*this, table);
    Memo1->setColor(Black);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click()
{
    hide();
}

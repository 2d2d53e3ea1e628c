// The About window: the program's name and version, its developer and where to write.
#include "ui/Unit2.h"

#include <string>

#include "assets/settings.h"

TForm2* Form2 = nullptr;

namespace {

using ui::AtStart;
using ui::Kind;

const platform::Font kFormFont{"MS Sans Serif", 10};
const platform::Font kTitleFont{"Times New Roman", 16, true, true, Qt::magenta};
const platform::Font kMemoFont{"MS Sans Serif", 15, false, false, Qt::green};

const platform::FormSpec kForm{"Form2", "О программе", 242, 177, platform::BorderStyle::Dialog, Qt::black, kFormFont};

const std::string kMemoLines = std::string("Разработчик:\n") + settings::developerName + "\n\nОтзывы присылайте по адресам:\n"
                               + settings::fidoAddress + "\n" + settings::emailAddress;

}  // namespace

TForm2::TForm2() : platform::TForm(kForm)
{
    const std::vector<Row> table = {
        //  name      kind            x    y    w    h   at start        handler  font  tab  text  options
        {"Label1",  Kind::Label,     58,   9, 126,  19, AtStart::Shown, nullptr, &kTitleFont, -1, "Сдвигайки v. 1.01", ui::AutoSize},
        {"Memo1",   Kind::Memo,       8,  38, 225, 101, AtStart::Shown, nullptr, &kMemoFont, 0, kMemoLines.c_str(), ui::ReadOnly | ui::Centered},
        {"button1", Kind::OkButton,  91, 143,  61,  24, AtStart::Shown, &TForm2::Button1Click, nullptr, 1},
    };
    m_controls.build(*this, table);
    Label1 = &m_controls.get<platform::TLabel>("Label1");
    Memo1 = &m_controls.get<platform::TMemo>("Memo1");
    button1 = &m_controls.get<platform::TBitBtn>("button1");
    Memo1->setColor(Qt::black);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click()
{
    hide();
}

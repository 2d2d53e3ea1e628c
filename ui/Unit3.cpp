// The How-to-play window, with the recipe for the player's own picture set.
#include "ui/Unit3.h"

TForm3* Form3 = nullptr;

namespace {

using ui::AtStart;
using platform::colors::Black;
using platform::colors::Lime;

const platform::Font kFormFont{"MS Sans Serif", 10};
const platform::Font kMemoFont{"Arial", 12, false, false, Lime};

const platform::FormSpec kForm{"Form3", "Как играть", 297, 260, platform::BorderStyle::Dialog, Black, kFormFont};

// One line each; the trailing spaces are part of the text, and the Х in the
// sizes is the Cyrillic letter.
const char* const kHowToPlay =
    "Вы что? В Сдвигайки играть не умеете? ;)\n"
    "\n"
    "Ну а если серьезно, то я думаю, что \n"
    "трудностей с игрой у вас не возникнет.\n"
    "Единственный сложный момент - \n"
    "\"прикручивание\" своего рисунка к \n"
    "Сдвигайки. Вот как это сделать:\n"
    "\n"
    "Возьмите любой графический файл \n"
    "размером 200Х200 пикселей, \n"
    "разрежьте его на 16 частей (50Х50 \n"
    "пикселей каждая) и сохраните части \n"
    "картинки как показано ниже\n"
    "\n"
    "-----------------------------------------------------------------\n"
    "| custom1   | custom2    | custom3   | custom4   |\n"
    "-----------------------------------------------------------------\n"
    "| custom5   | custom6    | custom7   | custom8   |\n"
    "-----------------------------------------------------------------\n"
    "| custom9   | custom10  | custom11 | custom12 |\n"
    "----------------------------------------------------------------- \n"
    "| custom13 | custom14  | custom15 |                    |\n"
    "----------------------------------------------------------------- \n"
    "\n"
    "Где custom1, custom2...custom15 - имена \n"
    "файлов. Последнюю, шестнадцатую часть \n"
    "сохранять не надо. У файлов должно быть\n"
    "расширение BMP. Скопируйте сохраненные\n"
    "файлы в директорию, где находится игра.\n"
    "\n"
    "Затем уменьшите размер исходного файла \n"
    "(200Х200) в два раза, чтобы получить файл \n"
    "размером 100Х100 пикселей. Сохраните его \n"
    "в директории игры под именем \n"
    "customall.bmp\n"
    "\n"
    "Пользуйтесь!";

}  // namespace

// Most games never open the window: its controls are made when it is first shown.
TForm3::TForm3() : platform::TForm(kForm)
{
    buildControlsOnFirstShow([this] { buildControls(); });
}

void TForm3::buildControls()
{
    const std::vector<Row> table = {
        //  member          name       x    y    w    h   at start        handler  font  tab  text  options
        {&TForm3::Memo1,   "Memo1",    5,   5, 288, 216, AtStart::Shown, nullptr, &kMemoFont, 0, kHowToPlay, ui::Centered | ui::ScrollBar},
        {&TForm3::Button1, "Button1", 111, 227, 75,  25, AtStart::Shown, &TForm3::Button1Click, nullptr, 1},
    };
    m_controls.build(*this, table);
    Memo1->setColor(Black);
}

TForm3::~TForm3() = default;

void TForm3::Button1Click()
{
    hide();
}

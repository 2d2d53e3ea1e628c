// What the drivers that run the game in their own process read of the main window where
// no screen shows it, and how they put a position on the board: one reading for all.
#pragma once

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>

#include "ui/Unit1.h"

namespace test {

// The main window's state by the names the game-level suite uses; nothing for a name it
// does not know.
inline std::optional<int> form1State(TForm1& form, const std::string& name)
{
    if (name == "game.soundon")
        return form.game.soundon;
    if (name == "game.arranging")
        return form.game.arranging;
    if (name == "splashstep")
        return form.splashstep;
    if (name == "rgbmp.itemIndex")
        return form.rgbmp->itemIndex();
    if (name == "rgtype.itemIndex")
        return form.rgtype->itemIndex();
    const std::string tileid = "game.tileid[";
    if (name.size() > tileid.size() + 1 && name.compare(0, tileid.size(), tileid) == 0 && name.back() == ']') {
        const std::string digits = name.substr(tileid.size(), name.size() - tileid.size() - 1);
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
            const int k = std::stoi(digits);
            if (k >= 1 && k <= 16)
                return form.game.tileid[static_cast<std::size_t>(k)];
        }
    }
    return std::nullopt;
}

// Captions on b1..b16 from "1 2 3 4 / … / 13 15 . 14", each cell shown when it has one.
inline void arrangeCells(TForm1& form, const std::string& board)
{
    std::istringstream in(board);
    std::string token;
    std::size_t k = 1;
    while (in >> token && k <= 16) {
        if (token == "/")
            continue;
        const std::string caption = token == "." ? std::string() : token;
        form.b[k]->setCaption(caption);
        form.b[k]->setVisible(!caption.empty());
        ++k;
    }
}

}  // namespace test

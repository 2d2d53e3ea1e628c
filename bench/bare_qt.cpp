// The baseline: the least a Qt 6 Widgets program needs for a 4x4 board of push buttons,
// with the same layout and move rule as the game's classic board.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <array>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bare Qt");
    window.setFixedSize(352, 261);

    std::array<QPushButton*, 16> cells{};
    for (int k = 0; k < 16; ++k) {
        cells[k] = new QPushButton(k < 15 ? QString::number(k + 1) : QString(), &window);
        cells[k]->setGeometry(15 + 52 * (k % 4), 15 + 52 * (k / 4), 50, 50);
        cells[k]->setVisible(k < 15);
    }
    for (int k = 0; k < 16; ++k) {
        QObject::connect(cells[k], &QPushButton::clicked, [&cells, k] {
            const int row = k / 4, col = k % 4;
            const int around[4][2] = {{row - 1, col}, {row, col - 1}, {row, col + 1}, {row + 1, col}};
            for (const auto& [r, c] : around) {
                if (r < 0 || r > 3 || c < 0 || c > 3 || !cells[r * 4 + c]->text().isEmpty())
                    continue;
                QPushButton* hole = cells[r * 4 + c];
                hole->setText(cells[k]->text());
                cells[k]->setText(QString());
                hole->show();
                cells[k]->hide();
            }
        });
    }
    window.show();
    return app.exec();
}

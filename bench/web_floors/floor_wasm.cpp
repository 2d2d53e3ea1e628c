// The WebAssembly floor: the same 16 buttons, made and swapped from C++ through EM_JS,
// as the game's back end makes its controls; a click goes into the program and back.
#include <emscripten.h>

#include <cstdlib>

EM_JS(void, floor_button, (int k, int left, int top), {
    const b = document.createElement('button');
    b.dataset.name = 'b' + k;
    b.style.left = left + 'px';
    b.style.top = top + 'px';
    b.hidden = k === 16;
    b.addEventListener('click', () => Module._floor_click(k));
    document.querySelector('[data-client]').append(b);
});
EM_JS(void, floor_caption, (int k, int number), {
    const b = document.querySelector('[data-name=b' + k + ']');
    b.textContent = number ? String(number) : "";
    b.hidden = number === 0;
});
EM_JS(void, floor_running, (), { document.body.dataset.state = 'running'; });

namespace {
int cells[17];
}

extern "C" EMSCRIPTEN_KEEPALIVE void floor_click(int k)
{
    int hole = 1;
    while (cells[hole] != 0)
        ++hole;
    const bool near = std::abs(hole - k) == 4 || (std::abs(hole - k) == 1 && (hole - 1) / 4 == (k - 1) / 4);
    if (!near)
        return;
    cells[hole] = cells[k];
    cells[k] = 0;
    floor_caption(hole, cells[hole]);
    floor_caption(k, 0);
}

int main()
{
    for (int k = 1; k <= 16; ++k) {
        cells[k] = k < 16 ? k : 0;
        floor_button(k, 15 + 52 * ((k - 1) % 4), 15 + 52 * ((k - 1) / 4));
        floor_caption(k, cells[k]);
    }
    floor_running();
}

// Loaded into a Qt program with LD_PRELOAD by bench/instructions.sh: ends the program as
// soon as its first frame is painted, so that a profiler's count covers its start alone.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>

namespace {

class FirstFrame : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // The rest of that frame is painted and flushed before a zero timer runs.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool m_painted = false;
};

void install()
{
    qApp->installEventFilter(new FirstFrame);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

// The other X client of the drop tests: a small window that, whenever a mouse button goes down
// in it, starts a drag of files, as a file manager would. The files are those named on its
// command line, or, after --request FILE, the one path that FILE holds at that moment (all of
// it but trailing newlines, so that names with line breaks travel too; one source serves a
// whole session). Paths are taken as raw bytes and sent as percent-encoded
// "text/uri-list" entries, so that names which are not UTF-8 travel unchanged. After each drag
// it prints "dropped <action>" on standard output. When the button goes down it prints "pressed"
// on standard error (so that the test knows the drag has begun). While a drag goes on, it prints
// "accepted <action>" on standard error whenever the target under the pointer starts to accept
// the drop (a slow target answers late, and a release before that drops nothing).
//
// It stands at the bottom right of the screen's work area, whatever the screen's size: the
// program under test opens at the top left, 640 x 480 with its frame, so on any screen from
// 800 x 600 up the two do not overlap and a press on the source lands on the source.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int sourceSize = 120;
// Room at the right and bottom edges for a window manager's frame around the source.
constexpr int frameAllowance = 32;

class DragSource final : public QWidget {
public:
    DragSource(QList<QByteArray> paths, QString requestFile)
        : paths_(std::move(paths)), requestFile_(std::move(requestFile)) {
        setWindowTitle(QStringLiteral("Tinkerloom test drag source"));
        resize(sourceSize, sourceSize);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        std::fputs("pressed\n", stderr);
        std::fflush(stderr);
        QByteArray uriList;
        for (const QByteArray& path : requestFile_.isEmpty() ? paths_ : requestedPath()) {
            uriList += "file://" + path.toPercentEncoding("/") + "\r\n";
        }
        auto* files = new QMimeData;
        files->setData(QStringLiteral("text/uri-list"), uriList);
        auto* drag = new QDrag(this);
        drag->setMimeData(files);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            if (action != Qt::IgnoreAction) {
                std::fprintf(stderr, "accepted %d\n", static_cast<int>(action));
                std::fflush(stderr);
            }
        });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QByteArray> requestedPath() const {
        QFile request(requestFile_);
        QByteArray path;
        if (request.open(QIODevice::ReadOnly)) {
            path = request.readAll();
        }
        while (path.endsWith('\n')) {
            path.chop(1);
        }
        return {path};
    }

    QList<QByteArray> paths_;
    QString requestFile_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QByteArray> paths;
    QString requestFile;
    if (argc == 3 && std::strcmp(argv[1], "--request") == 0) {
        requestFile = QFile::decodeName(argv[2]);
    } else {
        for (int index = 1; index < argc; ++index) {
            paths.push_back(QByteArray(argv[index]));
        }
    }
    DragSource source(paths, requestFile);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect workArea = screen->availableGeometry();
        const int span = sourceSize + frameAllowance;
        source.move(workArea.x() + std::max(0, workArea.width() - span),
                    workArea.y() + std::max(0, workArea.height() - span));
    }
    source.show();
    return application.exec();
}

// The other X client of the drop tests: a small window that, whenever a mouse button goes
// down in it, starts a drag of the file named in the request file given on its command line,
// as a file manager would. The path is read as raw bytes and sent as a percent-encoded
// "text/uri-list" entry, so that names which are not UTF-8 travel unchanged. After each drag
// it prints "dropped <action>" on standard output.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>

namespace {

class DropSource final : public QWidget {
public:
    explicit DropSource(QString requestFile) : requestFile_(std::move(requestFile)) {
        setWindowTitle(QStringLiteral("Tinkerloom soak drop source"));
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        QFile request(requestFile_);
        QByteArray path;
        if (request.open(QIODevice::ReadOnly)) {
            path = request.readAll();
        }
        while (path.endsWith('\n')) {
            path.chop(1);
        }
        auto* files = new QMimeData;
        files->setData(QStringLiteral("text/uri-list"),
                       "file://" + path.toPercentEncoding("/") + "\r\n");
        auto* drag = new QDrag(this);
        drag->setMimeData(files);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QString requestFile_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REQUEST-FILE\n", argv[0]);
        return 2;
    }
    DropSource source(QFile::decodeName(argv[1]));
    source.move(1000, 800);
    source.show();
    return application.exec();
}

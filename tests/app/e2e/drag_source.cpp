// A window that starts a drag of the files named on its command line as soon as a mouse
// button is pressed in it, as a file manager would: the other X client in the drop test.
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
        setWindowTitle(QStringLiteral("Tinkerloom test drag source"));
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* files = new QMimeData;
        files->setUrls(files_);
        auto* drag = new QDrag(this);
        drag->setMimeData(files);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("drop action %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> files_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> files;
    for (int index = 1; index < argc; ++index) {
        files.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[index])));
    }
    DragSource source(files);
    source.move(700, 600);
    source.show();
    return application.exec();
}

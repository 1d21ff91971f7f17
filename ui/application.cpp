#include "ui/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProxyStyle>

namespace ui {
namespace {

// A message box button that says only "OK", without the icon some styles add.
class PlainDialogButtonsStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QString applicationTitle(const QString& fileName) {
    const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
    return stem.left(1) + stem.mid(1).toLower();
}

std::string engineText(const QString& text) {
    QString visible = text;
    visible.replace(QChar(u'\u0000'), QChar(u'\u2400'));
    return visible.toStdString();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new PlainDialogButtonsStyle);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(error);
        return true;
    }
}

void Application::showError(const std::exception& error) {
    const QString title =
        applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QMessageBox box(QMessageBox::Critical, title,
                    QString::fromUtf8(error.what()) + QLatin1Char('.'), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace ui

// mazegen: the maze generator's window.
#include "ui/application.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    ui::Application application(argc, argv);
    ui::MainWindow window;
    window.show();
    return application.exec();
}

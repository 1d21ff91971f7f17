// mazegen: the maze generator's window.
#include "ui/application.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
    ui::TApplication application(argc, argv);
    ui::TForm1 window;
    ui::Form1 = &window;
    window.show();
    return application.exec();
}

// Pelvorin: the program entry.
#include "main_window/MyMemory.h"

// Sets up Application, has it create the form for MyMemory, then runs it.
int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->SetTitle("Pelvorin");
    Application->CreateForm(MyMemory);
    Application->Run();
    return 0;
}

#pragma once

// The program's windows as one process has them: the application's title set, then the main
// window and its dialogs made hidden, the main window first, and destroyed in the reverse order.
// The program, the tests and the screenshots start the same way.
class ProgramForms
{
public:
    ProgramForms();
    ~ProgramForms();
    ProgramForms(const ProgramForms &) = delete;
    ProgramForms &operator=(const ProgramForms &) = delete;
};

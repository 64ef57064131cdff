/*
 * Creates each window when a ProgramForms is constructed, leaving it in its global pointer, and
 * deletes them all when that object is destroyed.
 */
#include "forms/ProgramForms.h"

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "forms/TessmarkAbout.h"
#include "platform/Application.h"

ProgramForms::ProgramForms()
{
    platform::setApplicationTitle(QStringLiteral("Kelvaron"));
    platform::showJournalWarnings();
    KelvaronForm = new TKelvaronForm;
    CopyForm = new TCopyForm;
    RolesForm = new TRolesForm;
    LoginForm = new TLoginForm;
    TessmarkAboutForm = new TTessmarkAboutForm;
}

ProgramForms::~ProgramForms()
{
    delete TessmarkAboutForm;
    delete LoginForm;
    delete RolesForm;
    delete CopyForm;
    delete KelvaronForm;
    // Nulled so that code testing one of these globals after the windows are gone finds no window.
    TessmarkAboutForm = nullptr;
    LoginForm = nullptr;
    RolesForm = nullptr;
    CopyForm = nullptr;
    KelvaronForm = nullptr;
}

#pragma once
// The library through which a script talks to the user: a line of text asked for (ANSWER),
// one item chosen of a list (CHOOSE, and CHOOSEOPTION with the persistent choice box), and the
// dialogs scripts build. A text the user gives goes to the script's global STRING IT.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"
#include "interp/lib/dialogs/ScriptDialogs.h"

#include <QStringList>

namespace interp {

class TInteractiveLibrary : public THyperTerpPlugIn
{
public:
    // The persistent choice box is one for the process: a library made later starts it again
    // empty, and every library uses that one.
    TInteractiveLibrary();

    void RegisterProcs() override;
    void RegisterCommands() override;
    void Added() override;
    void GetErrorText(int number, std::string_view detail, std::string &text) override;

    TScriptDialogs &Dialogs() { return m_dialogs; }
    static QStringList ChooseItems();

private:
    void answer(TBasicParser &engine);
    // CHOOSE with its own items, or CHOOSEOPTION with the persistent box's.
    void choose(TBasicParser &engine, bool ownItems);

    TScriptDialogs::TErrors m_errors;
    int m_memoryError = 0;
    TScriptDialogs m_dialogs {m_errors};
    TLibraryRoutines m_routines;
};

} // namespace interp

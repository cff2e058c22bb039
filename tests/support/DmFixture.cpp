/*
 * Points the global DM and AppPath at a fresh data module and throw-away folder, opens the
 * connection when the folder is valid, and reuses the database helpers on that connection.
 */
#include "DmFixture.h"

#include "DbFixture.h"
#include "shell/AppPath.h"

#include <QDebug>

DmFixture::DmFixture(TempProgramFolder::Content content) : folder(content), dm(std::make_unique<TDM>())
{
    DM = dm.get();
    AppPath = folder.path();
    dm->ADOConnection1->setConnectionString(folder.databasePath());
    if (folder.isValid())
        dm->ADOConnection1->open();
    else
        qWarning() << "fixture database:" << folder.error();
}

DmFixture::~DmFixture()
{
    // Clears the global only if no later fixture has replaced it.
    if (DM == dm.get())
        DM = nullptr;
}

bool DmFixture::exec(const QString &sql) const
{
    return ExecStatement(dm->ADOConnection1, sql);
}

QString DmFixture::value(const QString &sql) const
{
    return FirstValue(dm->ADOConnection1, sql);
}

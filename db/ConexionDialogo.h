// The connection dialog as the database class sees it (no window types here).
#pragma once
#include "db/DB_Dll.h"

// Shows frmAcceso filled with `req` and, when accepted, reads the boxes back into it.
// Returns false without showing anything when no operator can answer (no QApplication,
// unattended or scripted dialogs).
bool MostrarFrmAcceso(ConnectionRequest& req);

// The shared services in one include. Start-up and shut-down (common/Arranque.h) are not part of
// it: whoever starts or ends the session includes that header itself.
#pragma once
#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/Formato.h"
#include "common/LineaComandos.h"
#include "common/MascarasConsultas.h"
#include "common/ScriptSQL.h"
#include "common/Sesion.h"
#include "common/Skins.h"

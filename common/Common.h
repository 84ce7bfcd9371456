// Everything of the shared services in one include.
#pragma once
#include "common/Arranque.h"
#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/Errores.h"
#include "common/Formato.h"
#include "common/LineaComandos.h"
#include "common/MascarasConsultas.h"
#include "common/ScriptSQL.h"
#include "common/Sesion.h"
#include "common/Skins.h"

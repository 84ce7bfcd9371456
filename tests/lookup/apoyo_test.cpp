// Statements the lookup dialogs build from typed text.
#include <gtest/gtest.h>

#include "db/LiteralesSql.h"
#include "lookup/ApoyoConsultas.h"

namespace {

TEST(ApoyoConsultas, TypedTextIsQuotedInEveryStatement) {
  const vb::Date cuando = vb::Date::fromParts(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(lookup::SentenciaFaltante(cuando, "   O'X", "Tuerca 1/2'", "d'Ana"),
            "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
            "values('2026-03-04T05:06:07','   O''X','Tuerca 1/2''','d''Ana')");
  // Inside a LIKE pattern the dialog's own wildcards stay; only apostrophes are doubled.
  EXPECT_EQ(db::QuoteInner("50% d'or_"), "50% d''or_");
}

}  // namespace

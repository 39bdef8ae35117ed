// Amounts written in words.
#include "reports/ReportError.h"
#include "reports/ReportExpression.h"

#include <gtest/gtest.h>
#include <limits>

namespace cnm {
namespace {

TEST(ValorEscritoTest, WritesAmountsInWords) {
    const struct {
        double amount;
        const char* words;
    } cases[] = {
        {0, "CERO CON 00/100"},
        {1, "UNO CON 00/100"},
        {15, "QUINCE CON 00/100"},
        {16, "DIECISÉIS CON 00/100"},
        {21, "VEINTIUNO CON 00/100"},
        {22, "VEINTIDÓS CON 00/100"},
        {30, "TREINTA CON 00/100"},
        {31, "TREINTA Y UNO CON 00/100"},
        {99, "NOVENTA Y NUEVE CON 00/100"},
        {100, "CIEN CON 00/100"},
        {101, "CIENTO UNO CON 00/100"},
        {121, "CIENTO VEINTIUNO CON 00/100"},
        {500, "QUINIENTOS CON 00/100"},
        {999, "NOVECIENTOS NOVENTA Y NUEVE CON 00/100"},
        {1000, "MIL CON 00/100"},
        {1001, "MIL UNO CON 00/100"},
        {1100, "MIL CIEN CON 00/100"},
        {2000, "DOS MIL CON 00/100"},
        {21000, "VEINTIÚN MIL CON 00/100"},
        {31000, "TREINTA Y UN MIL CON 00/100"},
        {100000, "CIEN MIL CON 00/100"},
        {101000, "CIENTO UN MIL CON 00/100"},
        {999999, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE CON 00/100"},
        {1000000, "UN MILLÓN CON 00/100"},
        {1000001, "UN MILLÓN UNO CON 00/100"},
        {2000000, "DOS MILLONES CON 00/100"},
        {21000000, "VEINTIÚN MILLONES CON 00/100"},
        {1000000000, "MIL MILLONES CON 00/100"},
        {1001000000, "MIL UN MILLONES CON 00/100"},
        {1000001000, "MIL MILLONES MIL CON 00/100"},
        {1234.5, "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"},
        {0.07, "CERO CON 07/100"},
        {1.005, "UNO CON 01/100"}, // rounds as the amount reads, not as it is stored
        {2.994, "DOS CON 99/100"},
        {2.995, "TRES CON 00/100"}, // the cents carry into the whole part
        {-1234.5, "MENOS MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"},
        {-0.004, "CERO CON 00/100"}, // nothing left to be negative
        {999999999999.99, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES "
                          "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE CON 99/100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValorEscrito(c.amount).toStdString(), c.words) << c.amount;
}

TEST(ValorEscritoTest, RefusesAmountsItCannotWrite) {
    for (const double amount :
         {1e12, -1e12, 999999999999.996, 1e300, std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        try {
            ValorEscrito(amount);
            ADD_FAILURE() << amount;
        } catch (const EReportError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("valor no válido para ValorEscrito"));
        }
    }
}

} // namespace
} // namespace cnm

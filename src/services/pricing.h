#pragma once

#include "model/image_provider.h"
#include "model/preferences.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Prices in cost units (1/10000 CHF): the estimate before a request, the measured cost after it,
// and the short price text of the screens.
namespace Pricing {

// Converts US dollars into cost units, rounding up.
qint64 units(double usd);

// The estimated cost of one generated picture with these settings.
qint64 cost(const Preferences& prefs, double ratio, bool batch, int extraReferences);

// The cost measured from the token usage of a successful reply; none when the reply does not
// report the figures needed.
std::optional<qint64> usage(const QByteArray& body, ImageProvider provider, bool analysis,
                            bool batch, GoogleImageModel model);

// The fixed estimate of one picture analysis.
qint64 analysisEstimate(ImageProvider provider);

QString label(qint64 units);

} // namespace Pricing

#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace crivex {

class ClientDataSet;

// The filter expressions of the data set: a field compared with a quoted text ('' for a quote),
// a number or another field by = <> < > <= >=, joined by and / or / not and parentheses.
// Keywords and field names ignore letter case; text comparisons respect it. A comparison with a
// null value is false.
class FilterExpression {
public:
    // Field names are resolved and literals converted to their field's type here, so that an
    // unknown field or a value of the wrong kind is reported when the filter is set.
    static FilterExpression parse(const QString &text, const ClientDataSet &dataSet);

    bool matches(const std::function<QVariant(int field)> &valueOf) const;

    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;
    ~FilterExpression();

    struct Node;

private:
    explicit FilterExpression(std::unique_ptr<Node> root);
    std::unique_ptr<Node> root_;
};

} // namespace crivex

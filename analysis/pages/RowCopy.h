#pragma once

#include <utility>
#include <vector>

class QString;

namespace crivex {

class ClientDataSet;
class Field;

// Copies fields of the current row of a result into the row being edited in a page's data set,
// each through the typed setter of the target's type; a null stays null. The fields are looked
// up once, when the copy is made for a result.
class RowCopy {
public:
    // pairs: target field, source field.
    RowCopy(ClientDataSet &target, const ClientDataSet &source,
            std::initializer_list<std::pair<const char *, const char *>> pairs);
    // The same names in both.
    RowCopy(ClientDataSet &target, const ClientDataSet &source, std::initializer_list<const char *> names);

    void copy() const;

private:
    void add(ClientDataSet &target, const ClientDataSet &source, const char *to, const char *from);

    std::vector<std::pair<Field *, const Field *>> fields_;
};

} // namespace crivex

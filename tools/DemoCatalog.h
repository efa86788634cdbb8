#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace crivex::demo {

// Word lists the demo data are made of: Portuguese names, Brazilian places, bicycle parts.

struct City {
    QString name;
    QString uf;
    QString areaCode; // two digits
    QString cepPrefix; // five digits
};

// The region a branch serves; branch i gets region i (modulo their number).
struct Region {
    QString branchName; // also the database file's base name
    QString city;       // where the branch is
    QString uf;
    std::vector<City> cities;
};
const std::vector<Region> &regions();

const QStringList &firstNames();
const QStringList &surnames();
const QStringList &nicknames();       // "ZÉ", "TONHO", ...
const QStringList &shopWords();       // "BICICLETARIA", "CICLO PEÇAS", ...
const QStringList &companySuffixes(); // "LTDA", "ME", ...
const QStringList &streets();
const QStringList &districts();

struct ProductName {
    QString name;
    QString type; // tipo
};
// Parts sold in each of the six product classes (below 5 000 000, 50.000 ... 90.000).
const std::vector<ProductName> &productsOfClass(int productClass);
const QStringList &manufacturers();
const QStringList &colours(); // three-letter colour codes

const QStringList &representativeNames();
const QStringList &analysts();
const QStringList &orderNotes();     // handheld order observations
const QStringList &approvalNotes();  // observations for drivers
const QStringList &refusalReasons();
const QStringList &returnReasons();
const QStringList &supervisors();

} // namespace crivex::demo

#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QString>

namespace bw {

// The XOR training table: cell 3r + c is row r's input 1, input 2 and target (c = 0, 1, 2).
using TrainingTable = std::array<QString, 12>;

// FANN's training data ("4 2 1", then each row's inputs on one line and its target on the next)
// and CSV ("input 1,input 2,target" and four rows). A cell that is not a number (the table's strict
// conversion) gives nothing and an error naming its row and column.
[[nodiscard]] std::optional<QByteArray> WriteFannData(const TrainingTable& table, QString& error);
[[nodiscard]] std::optional<QByteArray> WriteCsv(const TrainingTable& table, QString& error);

// Reads the table back: four rows of two inputs and one target, every cell a number. The cells take
// each number's shortest text ("0.100000" becomes "0.1"). A CSV file may start with a header row
// of texts and use quotes around a field; blank lines are skipped.
[[nodiscard]] std::optional<TrainingTable> ReadFannData(const QByteArray& data, QString& error);
[[nodiscard]] std::optional<TrainingTable> ReadCsv(const QByteArray& data, QString& error);

}  // namespace bw

#pragma once

#include "encoder_link.h"
#include "register_map.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A value from the command line or a file, for a message: in double quotes,
// cut after 40 characters with its length said ("\"1234...\" (52428800
// characters)"), so that a huge value does not flood standard error, and
// with control characters escaped ("\x1b", "\n"), so that none reaches the
// terminal.
QString quoted(const QString &text);
// The same without the quotes, for an option's name.
QString shortened(const QString &text);

// The configuration fields as encoder-cli names them: a stable English key
// for each of the fifteen fields a save writes.
struct CliField {
    const char *key;
    Field field;
    const char *gloss; // English meaning of the caption
};

// In the order of the JSON object and of the table.
const std::vector<CliField> &cliFields();
const CliField *cliField(const QString &key);
const ConfigField &configFieldOf(const CliField &f);

// What is wrong with `text` as a whole number from `min` to `max` (`what`
// names the kind: "a whole number", "a whole number of milliseconds"): a
// fraction is refused, not rounded. Nothing when it is right.
std::optional<QString> wholeNumberProblem(const QString &text, int min, int max,
                                          const QString &what);

// The fields by their keys, for the encoder link: a field in messages is its
// key, the window's caption and the gloss ("baud (通讯波特率, baud rate)").
FieldNames cliFieldNames();

// Keys that `read` shows but that cannot be written.
const QStringList &readOnlyKeys();

// The JSON keys besides the fields' own (cliFields()), each written once, here.
namespace JsonKey {
extern const char *const position;
extern const char *const check;
extern const char *const version;
extern const char *const time;   // watch's samples
extern const char *const preset; // preset's output
// A field no key names (the preset registers) that holds a value outside
// its range, as `read` shows it: the raw registers, and what to do.
extern const char *const presetRegisters;
extern const char *const presetNote;
// scan's findings
extern const char *const port;
extern const char *const baud;
extern const char *const parity;
extern const char *const configuration;
extern const char *const configurationError;
// the station's log lines and its summary
extern const char *const schema;
extern const char *const unit;
extern const char *const tries;
extern const char *const tags;
extern const char *const result;
extern const char *const before;
extern const char *const beforeRegisters;
extern const char *const after;
extern const char *const changed;
extern const char *const ms;
extern const char *const error;
extern const char *const units;
extern const char *const ok;
extern const char *const failed;
extern const char *const notConfigured;
extern const char *const alreadyConfigured;
extern const char *const notLogged;
extern const char *const medianMs;
} // namespace JsonKey

// The keys and the English gloss under which `read` shows a field no key
// names when it holds a value outside its range; nullptr for any other field.
struct HeldOutsideKeys {
    const char *registers; // "preset_registers"
    const char *note;      // "preset_note"
    const char *gloss;     // "preset value"
};
const HeldOutsideKeys *heldOutsideKeys(Field field);

// The keys of the configuration, for help texts: "address baud parity ...".
QString fieldKeyList(const QString &separator);

// The list's entries as the window shows them, and an English gloss of each
// where the window's text is Chinese (empty where it is not).
QStringList entryTexts(const CliField &f);
QString entryGloss(const CliField &f, int index);

// What a field accepts, for messages: "4800, 9600, ..." or "a whole number from 0 to 65535".
QString allowedValues(const CliField &f);

// A field's value from text, by the window's rules: number fields as the
// window converts typed numbers (then checked against the field's range),
// except that a fraction is refused rather than rounded,
// list fields by the window's text of an entry or its plain English name
// (case does not matter). Returns the number or the entry index; nothing,
// with a message naming the field and what it allows, when the text fits
// neither.
std::optional<int> parseFieldValue(const CliField &f, const QString &text, QString *error);

// A field's value as `read --json` and the table show it: the number, or the entry's text.
QString valueText(const CliField &f, int value);
bool isListField(const CliField &f);

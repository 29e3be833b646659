#pragma once

// The choices of a multiple-choice question as a list, and how a version of
// a paper reorders them. Plain code over texts and letters; a question
// row's choices are read by db::readChoiceQuestion.

#include "db/Question.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <random>

namespace tolvane::docs {

// The letter of the choice at `index` (0: "A").
QChar choiceLetter(int index);

// Whether a choice refers to the other choices and so must keep its place
// when the others are shuffled: "All of the above", "None of these", "Both A
// and B" and the like (letter case, blanks and a closing full stop do not
// matter). The phrases:
//   all / none / both / neither + of the above / of these / of them /
//   of the others / of the answers / of the choices / of the options,
//   "all the above", "all of above", "none of above", "none", "all",
//   "both", "neither", and any choice of two or more letters joined by
//   "and", "or", "nor" or commas ("A and B", "both A and C",
//   "neither B nor D", "A, B and C", "only A and B").
bool refersToOtherChoices(const QString& text);

// The order in which a version prints `texts`: entry i is the stored index
// of the choice printed at place i. With `shuffle` off, or fewer than two
// choices free to move, the stored order. A choice that refers to the others
// keeps its place (and so its letter); the rest are shuffled uniformly among
// the other places.
QList<int> shuffledChoiceOrder(const QStringList& texts, bool shuffle, std::mt19937_64& random);

// The answer letters once the choices are printed in `order`: each correct
// letter follows its choice, the result in alphabetical order ("AC" with
// order {2, 0, 1} becomes "BC"). An answer that is anything but letters of
// the choices is returned as it is, so a damaged answer stays visible rather
// than silently changed.
QString answerAfter(const QString& answer, const QList<int>& order);

// An order as its letters ("CADB"), and back. An empty text is no order;
// a text that is no arrangement of the first letters gives an empty list.
QString orderText(const QList<int>& order);
QList<int> orderFromText(const QString& text);

// The stored order of `count` choices.
QList<int> identityOrder(int count);

// ---- Matching questions
//
// A matching question's answer column (its items' answers, then its extra
// answers) is ordered by a version as a multiple-choice question's choices
// are, and kept as the same order text. Every answer moves: none refers to
// the others.

// A shuffled order of `count` answers; without `shuffle`, none (the
// order matchingOrder gives then).
QList<int> shuffledAnswerOrder(int count, bool shuffle, std::mt19937_64& random);
// The order a version prints the question's column in: `order` when it is
// an order of the column as it is now, else the column in alphabetical
// order (letter case aside, ties in stored order). Not the stored order:
// the answers are entered beside their items, so printed as stored the
// key would read "1 A, 2 B, 3 C". The saved paper (version A), a version
// made without shuffling and one whose question was edited since print it
// so, the same each time.
QList<int> matchingOrder(const db::Matching& matching, const QList<int>& order);
// The column's texts in that order, lettered A, B, ... as printed.
QStringList matchingColumn(const db::Matching& matching, const QList<int>& order);
// The key of the question in that order: each item's number and the letter
// of its answer, "1 C, 2 A, 3 B".
QString matchingKey(const db::Matching& matching, const QList<int>& order);

} // namespace tolvane::docs

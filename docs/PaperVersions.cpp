#include "docs/PaperVersions.h"

#include "db/Query.h"
#include "db/QuestionRules.h"
#include "db/QuestionTypes.h"
#include "db/Schema.h"
#include "docs/ChoiceShuffle.h"

#include <QHash>

#include <algorithm>

namespace tolvane::docs {

namespace {

using QuestionKey = std::tuple<int, qint64, qint64>;

QList<QuestionKey> sortedKeys(const QList<VersionQuestion>& questions) {
    QList<QuestionKey> keys;
    for (const VersionQuestion& q : questions)
        keys << QuestionKey(q.typeId, q.number, q.mark);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The choice texts of the paper's multiple-choice questions, by number.
QHash<qint64, QStringList> choiceTexts(db::Connection& bank, const QList<VersionQuestion>& saved) {
    QHash<qint64, QStringList> texts;
    db::Query query(&bank);
    query.setSql(QStringLiteral("SELECT * FROM XuanZeTi WHERE BH=:BH"));
    for (const VersionQuestion& q : saved) {
        if (q.typeId != 1 || texts.contains(q.number))
            continue;
        query.close();
        query.bindInt(QStringLiteral("BH"), q.number);
        query.open();
        // A question gone from the bank prints as missing: nothing to order.
        texts.insert(q.number, query.eof() ? QStringList() : db::readChoiceQuestion(query).choices);
    }
    return texts;
}

// The versions kept for the paper, by index.
QHash<int, PaperVersion> keptVersions(db::Connection& bank, const QString& paperId,
                                      const QList<VersionQuestion>& saved) {
    // The saved number of each question, to fill in what the rows do not
    // repeat.
    QHash<QPair<int, qint64>, int> savedNumbers;
    for (const VersionQuestion& q : saved)
        savedNumbers.insert({q.typeId, q.number}, q.savedNumber);
    QHash<int, PaperVersion> versions;
    db::Query query(&bank);
    query.setSql(QStringLiteral(
        "SELECT BB, TypeID, BH, FZ, XX, HH FROM SJBB WHERE SJDH=:DH ORDER BY BB, XH"));
    query.bindText(QStringLiteral("DH"), paperId);
    query.open();
    for (; !query.eof(); query.next()) {
        const int index = int(query.fieldInt(QStringLiteral("BB")));
        PaperVersion& v = versions[index];
        v.index = index;
        v.shuffledChoices = query.fieldInt(QStringLiteral("HH")) != 0;
        VersionQuestion q;
        q.typeId = int(query.fieldInt(QStringLiteral("TypeID")));
        q.number = query.fieldInt(QStringLiteral("BH"));
        q.mark = query.fieldInt(QStringLiteral("FZ"));
        q.savedNumber = savedNumbers.value({q.typeId, q.number});
        q.choiceOrder = orderFromText(query.fieldText(QStringLiteral("XX")));
        v.questions << q;
    }
    return versions;
}

void keepVersion(db::Query& insert, const QString& paperId, const PaperVersion& v) {
    for (int place = 0; place < v.questions.size(); ++place) {
        const VersionQuestion& q = v.questions[place];
        insert.bindText(QStringLiteral("DH"), paperId);
        insert.bindInt(QStringLiteral("BB"), v.index);
        insert.bindInt(QStringLiteral("XH"), place + 1);
        insert.bindInt(QStringLiteral("TypeID"), q.typeId);
        insert.bindInt(QStringLiteral("BH"), q.number);
        insert.bindInt(QStringLiteral("FZ"), q.mark);
        insert.bindText(QStringLiteral("XX"), orderText(q.choiceOrder));
        insert.bindInt(QStringLiteral("HH"), v.shuffledChoices ? 1 : 0);
        insert.execSql();
    }
}

} // namespace

QString versionCountProblem(int count) {
    if (count >= 1 && count <= kMaxVersions)
        return QString();
    return QStringLiteral("A paper has 1 to %1 versions (A to Z); %2 were asked for.")
        .arg(kMaxVersions)
        .arg(count);
}

QList<VersionQuestion> savedQuestions(db::Connection& bank, const QString& paperId) {
    db::Query query(&bank);
    query.setSql(QStringLiteral("SELECT SJDH FROM SJ WHERE SJDH=:DH"));
    query.bindText(QStringLiteral("DH"), paperId);
    query.open();
    if (query.eof())
        throw VersionError(QStringLiteral("There is no saved paper \"%1\".").arg(paperId));
    QList<VersionQuestion> questions;
    for (const db::QuestionType& section : db::kQuestionTypes) {
        query.close();
        // In the order the rows were stored, as the saved paper prints them.
        query.setSql(QStringLiteral("SELECT BH, FZ FROM SJT WHERE SJDH=:DH AND TypeID=%1 "
                                    "ORDER BY rowid")
                         .arg(section.typeId));
        query.bindText(QStringLiteral("DH"), paperId);
        query.open();
        int n = 0;
        for (; !query.eof(); query.next()) {
            VersionQuestion q;
            q.typeId = section.typeId;
            q.number = query.fieldInt(QStringLiteral("BH"));
            q.mark = query.fieldInt(QStringLiteral("FZ"));
            q.savedNumber = ++n;
            questions << q;
        }
    }
    if (questions.isEmpty())
        throw VersionError(QStringLiteral("The paper \"%1\" holds no question.").arg(paperId));
    return questions;
}

PaperVersion makeVersion(const QList<VersionQuestion>& saved, int index, bool shuffleChoices,
                         const QHash<qint64, QStringList>& choices, std::mt19937_64& random) {
    PaperVersion v;
    v.index = index;
    v.questions = saved;
    if (index == 0)
        return v;
    v.shuffledChoices = shuffleChoices;
    // Sections stay where they are: shuffle each run of one type.
    for (int begin = 0; begin < v.questions.size();) {
        int end = begin;
        while (end < v.questions.size() && v.questions[end].typeId == v.questions[begin].typeId)
            ++end;
        for (int i = end - 1; i > begin; --i) {
            std::uniform_int_distribution<int> pick(begin, i);
            std::swap(v.questions[i], v.questions[pick(random)]);
        }
        begin = end;
    }
    for (VersionQuestion& q : v.questions)
        if (q.typeId == 1)
            q.choiceOrder = shuffledChoiceOrder(choices.value(q.number), shuffleChoices, random);
    return v;
}

QList<PaperVersion> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                  bool shuffleChoices) {
    std::random_device device;
    std::mt19937_64 random((quint64(device()) << 32) ^ device());
    return paperVersions(bank, paperId, count, shuffleChoices, random);
}

QList<PaperVersion> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                  bool shuffleChoices, std::mt19937_64& random) {
    if (const QString problem = versionCountProblem(count); !problem.isEmpty())
        throw VersionError(problem);
    const QList<VersionQuestion> saved = savedQuestions(bank, paperId);
    QList<PaperVersion> versions{makeVersion(saved, 0, false, {}, random)};
    if (count == 1)
        return versions;

    db::ensureAddedTables(bank);
    db::Transaction transaction(bank);
    const QHash<int, PaperVersion> kept = keptVersions(bank, paperId, saved);
    const QList<QuestionKey> savedKeys = sortedKeys(saved);
    QHash<qint64, QStringList> choices;
    bool choicesRead = false;
    db::Query remove(&bank);
    remove.setSql(QStringLiteral("DELETE FROM SJBB WHERE SJDH=:DH AND BB=:BB"));
    db::Query insert(&bank);
    insert.setSql(QStringLiteral("INSERT INTO SJBB (SJDH, BB, XH, TypeID, BH, FZ, XX, HH) VALUES "
                                 "(:DH, :BB, :XH, :TypeID, :BH, :FZ, :XX, :HH)"));
    bool changed = false;
    for (int index = 1; index < count; ++index) {
        const auto found = kept.constFind(index);
        if (found != kept.constEnd() && found->shuffledChoices == shuffleChoices &&
            sortedKeys(found->questions) == savedKeys) {
            versions << *found;
            continue;
        }
        if (!choicesRead) {
            choices = choiceTexts(bank, saved);
            choicesRead = true;
        }
        const PaperVersion v = makeVersion(saved, index, shuffleChoices, choices, random);
        remove.bindText(QStringLiteral("DH"), paperId);
        remove.bindInt(QStringLiteral("BB"), index);
        remove.execSql();
        keepVersion(insert, paperId, v);
        versions << v;
        changed = true;
    }
    if (changed)
        transaction.commit();
    return versions;
}

} // namespace tolvane::docs

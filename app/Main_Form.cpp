/*
 * Runs the main window shown after login. A column of navigation buttons switches a tab widget,
 * whose tab bar is hidden, among the available-papers, auto-generation and manual-generation
 * pages, or opens modal windows for entering questions, maintaining the bank and setting options.
 * The window owns the state the pages work on: the current paper id, the generated tests A and B,
 * and the manual lists, all handed to the pages when they are built. Preview buttons render a
 * document through a word-processor object made fresh by m_newWord and record the answers in
 * AnswerList, or in m_versions and m_versionAnswers when there are several versions; the answers
 * button renders whatever the last successful preview left. The buttons that work on the listed
 * paper (files, sheets, scans, results, statistics, marks) first check paperListed.
 */
#include "app/Main_Form.h"

#include "bank/TiMuWH_Unit.h"
#include "bank/Unit_Timuluru.h"
#include "core/About_Form.h"
#include "core/AppPaths.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "core/Session.h"
#include "core/Shell.h"
#include "db/DataModule.h"
#include "db/Store.h"
#include "docs/LibreOffice.h"
#include "docs/NotationMessage.h"
#include "docs/PaperDocuments.h"
#include "docs/PaperFiles.h"
#include "docs/PaperVersions.h"
#include "options/Set_Form.h"
#include "papers/SaveFiles_Form.h"
#include "papers/UsageHistory.h"
#include "results/Difficulty_Form.h"
#include "results/Marks_Form.h"
#include "results/Stats_Form.h"
#include "sheets/AnswerSheets_Form.h"
#include "sheets/Results_Form.h"
#include "sheets/ScanBatch.h"
#include "widgets/ChapterTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTabBar>
#include <QVBoxLayout>

namespace tolvane {

using widgets::TFlatButton;

// The window's background, and the frame colour of every navigation button that is not the chosen
// one.
QColor TMain_F::moneyGreen() {
    return QColor(0xC0, 0xDC, 0xC0);
}
// Caption colour of a navigation button while the mouse is over it.
QColor TMain_F::maroon() {
    return QColor(0x80, 0x00, 0x00);
}

// A bold group title for the navigation column; its top margin of 10 separates one group from the
// one above.
static QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setContentsMargins(4, 10, 4, 2);
    return label;
}

// Only hover is wired here, to recolour the caption; each click is connected separately in the
// constructor.
TFlatButton* TMain_F::makeNavButton(const QString& name, const QString& caption) {
    auto* b = new TFlatButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setMinimumHeight(34);
    b->setMinimumWidth(150);
    b->setCaptionColor(Qt::black);
    // The lambdas pass the button itself, so one pair of handlers serves every navigation button.
    connect(b, &TFlatButton::mouseEntered, this, [this, b] { XYSJ_FBtnMouseEnter(b); });
    connect(b, &TFlatButton::mouseLeft, this, [this, b] { XYSJ_FBtnMouseLeave(b); });
    return b;
}

TMain_F::TMain_F(QWidget* parent)
    : QDialog(parent), m_newWord([] { return std::make_unique<docs::LibreOfficeApplication>(); }) {
    setObjectName(QStringLiteral("Main_F"));
    setWindowTitle(QStringLiteral("Tolvane Test Paper Generation"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, moneyGreen());
    setPalette(pal);

    XYSJ_FBtn = makeNavButton(QStringLiteral("XYSJ_FBtn"), QStringLiteral("Available Papers"));
    ZDSJ_FBtn = makeNavButton(QStringLiteral("ZDSJ_FBtn"), QStringLiteral("Auto Generation"));
    SDSJ_FBtn = makeNavButton(QStringLiteral("SDSJ_FBtn"), QStringLiteral("Manual Generation"));
    TKLR_FBtn = makeNavButton(QStringLiteral("TKLR_FBtn"), QStringLiteral("Add Question"));
    TKWH_FBtn = makeNavButton(QStringLiteral("TKWH_FBtn"), QStringLiteral("Question Bank"));

    XXSZ_P = new QFrame(this);
    XXSZ_P->setObjectName(QStringLiteral("XXSZ_P"));
    auto* optionsLayout = new QVBoxLayout(XXSZ_P);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    // The Options button sits inside its own frame, so FormShow can disable the frame for users
    // with permission 0.
    XXSZ_FBtn = makeNavButton(QStringLiteral("XXSZ_FBtn"), QStringLiteral("Options"));
    XXSZ_FBtn->setParent(XXSZ_P);
    optionsLayout->addWidget(XXSZ_FBtn);

    Help_FBtn = new TFlatButton(this);
    Help_FBtn->setObjectName(QStringLiteral("Help_FBtn"));
    Help_FBtn->setText(QStringLiteral("Help"));
    About_FBtn = new TFlatButton(this);
    About_FBtn->setObjectName(QStringLiteral("About_FBtn"));
    About_FBtn->setText(QStringLiteral("About"));
    FlatButton2 = new TFlatButton(this);
    FlatButton2->setObjectName(QStringLiteral("FlatButton2"));
    FlatButton2->setText(QStringLiteral("Close"));
    // Help, About and Close share the plain frame but get no hover recolouring.
    for (TFlatButton* b : {Help_FBtn, About_FBtn, FlatButton2}) {
        b->setMinimumWidth(90);
        b->setMinimumHeight(30);
        b->setFrameColors(moneyGreen(), Qt::white, Qt::black);
    }

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont hf = Label1->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.5);
    Label1->setFont(hf);

    SJ_PC = new QTabWidget(this);
    SJ_PC->setObjectName(QStringLiteral("SJ_PC"));
    // The pages sit on a light panel of their own against the green window.
    SJ_PC->setStyleSheet(QStringLiteral("QTabWidget#SJ_PC::pane { border: 1px solid #8aa88a; "
                                        "background: #f3f7f3; top: 0px; }"));
    // The pages are made without a parent; addTab reparents them to the tab widget, which then
    // owns them.
    AvailablePage = new papers::TAvailablePapersPage(CurrentTestID);
    XYSJ_TS = AvailablePage;
    // Both generated tests are the window's members, so the preview handlers below render what the
    // page generated.
    AutoGenPage = new autogen::TAutoGenPage(GeneratedTest, GeneratedTestB);
    ZDSJ_TS = AutoGenPage;
    // The manual lists are held through pointers and passed as references; FormShow and
    // FormDestroy therefore empty them in place rather than replacing them.
    ManualGenPage = new papers::TManualGenPage(*ChosenTypes, *ChosenNumbers, *ChosenDifficulties);
    SDSJ_TS = ManualGenPage;
    SJ_PC->addTab(XYSJ_TS, QStringLiteral("Available Papers"));
    SJ_PC->addTab(ZDSJ_TS, QStringLiteral("Auto Generation"));
    SJ_PC->addTab(SDSJ_TS, QStringLiteral("Manual Generation"));

    // Aliases to widgets inside the pages, so the window can fill the chapter trees and the
    // lecturer label directly.
    ZDZJ_CT = AutoGenPage->ZDZJ_CT;

    JS_L = ManualGenPage->JS_L;
    SDZJ_CT = ManualGenPage->SDZJ_CT;
    // A saved paper opens the page anew, with its tree unticked.
    ManualGenPage->onSaved = [this] { SDSJ_FBtnClick(); };

    // Navigation column.
    auto* nav = new QVBoxLayout;
    nav->setSpacing(6);
    nav->addWidget(heading(QStringLiteral("Test Paper"), this));
    nav->addWidget(XYSJ_FBtn);
    nav->addWidget(ZDSJ_FBtn);
    nav->addWidget(SDSJ_FBtn);
    nav->addSpacing(8);
    nav->addWidget(heading(QStringLiteral("Question Bank"), this));
    nav->addWidget(TKLR_FBtn);
    nav->addWidget(TKWH_FBtn);
    nav->addWidget(XXSZ_P);
    nav->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(Label1, 1);
    top->addWidget(Help_FBtn);
    top->addWidget(About_FBtn);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(FlatButton2);

    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(SJ_PC, 1);
    right->addLayout(bottom);

    // The navigation column keeps its width, and the right side takes all spare space through
    // stretch factor 1.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    layout->addLayout(nav);
    layout->addLayout(right, 1);
    resize(1000, 680);

    // Every click goes through connectHandler, and the deferred calls below go through runHandler,
    // like the rest of the program's handlers.
    connectHandler(XYSJ_FBtn, &TFlatButton::clicked, this, [this] { XYSJ_FBtnClick(); });
    connectHandler(ZDSJ_FBtn, &TFlatButton::clicked, this, [this] { ZDSJ_FBtnClick(); });
    connectHandler(SDSJ_FBtn, &TFlatButton::clicked, this, [this] { SDSJ_FBtnClick(); });
    connectHandler(TKLR_FBtn, &TFlatButton::clicked, this, [this] { TKLR_FBtnClick(); });
    connectHandler(TKWH_FBtn, &TFlatButton::clicked, this, [this] { TKWH_FBtnClick(); });
    connectHandler(XXSZ_FBtn, &TFlatButton::clicked, this, [this] { XXSZ_FBtnClick(); });
    connectHandler(Help_FBtn, &TFlatButton::clicked, this, [this] { Help_FBtnClick(); });
    connectHandler(About_FBtn, &TFlatButton::clicked, this, [this] { About_FBtnClick(); });
    connectHandler(FlatButton2, &TFlatButton::clicked, this, [this] { FlatButton2Click(); });
    connectHandler(AvailablePage->YLSJ_FBtn, &TFlatButton::clicked, this,
                   [this] { YLSJ_FBtnClick(); });
    connectHandler(AvailablePage->BCDA_FBtn, &TFlatButton::clicked, this,
                   [this] { BCDA_FBtnClick(); });
    connectHandler(AvailablePage->SaveFiles_FBtn, &TFlatButton::clicked, this,
                   [this] { SaveFiles_FBtnClick(); });
    connectHandler(AvailablePage->Sheets_FBtn, &TFlatButton::clicked, this,
                   [this] { Sheets_FBtnClick(); });
    connectHandler(AvailablePage->ReadScans_FBtn, &TFlatButton::clicked, this,
                   [this] { ReadScans_FBtnClick(); });
    connectHandler(AvailablePage->Results_FBtn, &TFlatButton::clicked, this,
                   [this] { Results_FBtnClick(); });
    connectHandler(AvailablePage->Stats_FBtn, &TFlatButton::clicked, this,
                   [this] { Stats_FBtnClick(); });
    connectHandler(AvailablePage->Difficulty_FBtn, &TFlatButton::clicked, this,
                   [this] { Difficulty_FBtnClick(); });
    connectHandler(AvailablePage->WrittenMarks_FBtn, &TFlatButton::clicked, this,
                   [this] { WrittenMarks_FBtnClick(); });
    connectHandler(AutoGenPage->ZDYLSJ_FBtn, &TFlatButton::clicked, this,
                   [this] { ZDYLSJ_FBtnClick(); });
    connectHandler(AutoGenPage->ZDYLSJB_FBtn, &TFlatButton::clicked, this,
                   [this] { ZDYLSJB_FBtnClick(); });
    // The answers button on the auto-generation page shares the available-papers handler, so it
    // renders the answers of the last preview, whichever page made it.
    connectHandler(AutoGenPage->YLDA_FBtn, &TFlatButton::clicked, this,
                   [this] { BCDA_FBtnClick(); });
    // After a paper is deleted the list is rebuilt, which also drops the answers and versions of
    // any earlier preview.
    connect(AvailablePage, &papers::TAvailablePapersPage::paperDeleted, this,
            [this] { runHandler([this] { XYSJ_FBtnClick(); }); });
}

// Empties the shared lists and drops the answers and generated tests when the window goes.
TMain_F::~TMain_F() {
    FormDestroy();
}

// The six buttons whose frames mark the current choice; Help, About and Close are not among them.
QList<TFlatButton*> TMain_F::navigationButtons() const {
    return {XYSJ_FBtn, ZDSJ_FBtn, SDSJ_FBtn, TKLR_FBtn, TKWH_FBtn, XXSZ_FBtn};
}

// FormShow runs only on the first show, so showing the window again, for example after minimising,
// does not reset it.
void TMain_F::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runHandler([this] { FormShow(); });
    }
}

// Enter_BtnClick quits the application as soon as this dialog's exec returns, so Escape is
// swallowed here.
void TMain_F::keyPressEvent(QKeyEvent* event) {
    // Escape would close the window and with it the whole program.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// The hidden tab bar leaves the navigation buttons as the only way to switch pages. A permission
// of 0 disables the Options frame.
void TMain_F::FormShow() {
    XXSZ_P->setEnabled(CurrentPermission != 0);
    SJ_PC->tabBar()->hide();
    // A bank whose chapters cannot be read still leaves a usable window.
    runHandler([this] { buildChapterTrees(); });
    // Shows the name the login stored in CurrentUserName.
    JS_L->setText(QStringLiteral("Lecturer:  ") + CurrentUserName);
    // The pages hold on to the manual lists, so they are emptied, not made
    // anew.
    ChosenTypes->clear();
    ChosenNumbers->clear();
    ChosenDifficulties->clear();
    // A fresh, empty answer list for this session.
    AnswerList = std::make_unique<docs::AnswerLines>();
    // The window opens on the available-papers page.
    XYSJ_FBtnClick();
}

// The query is made on first use and reused on later calls; one reading fills both chapter trees.
void TMain_F::buildChapterTrees() {
    if (!ZJ_ADOT)
        ZJ_ADOT = std::make_unique<db::Query>(&db::bank());
    widgets::buildChapterTrees(*ZJ_ADOT, {SDZJ_CT, ZDZJ_CT});
}

// Leaves every piece of shared state empty. It runs from the destructor.
void TMain_F::FormDestroy() {
    ChosenTypes->clear();
    ChosenNumbers->clear();
    ChosenDifficulties->clear();
    AnswerList.reset();
    GeneratedTest.clear();
    GeneratedTestB.clear();
}

// The chosen button gets an all-blue frame; every other navigation button goes back to the plain
// frame.
void TMain_F::setNavigationFrames(TFlatButton* used) {
    for (TFlatButton* b : navigationButtons()) {
        if (b == used)
            b->setFrameColors(Qt::blue, Qt::blue, Qt::blue);
        else
            b->setFrameColors(moneyGreen(), Qt::white, Qt::black);
    }
}

// Opening this page lists the papers again and drops earlier answers and versions. The answers
// button then has nothing to print until a new preview.
void TMain_F::XYSJ_FBtnClick() {
    SJ_PC->setCurrentWidget(XYSJ_TS);
    setNavigationFrames(XYSJ_FBtn);
    Label1->setText(QStringLiteral("Draw available Test paper"));
    AvailablePage->listPapers();
    // Answers have to be made again by a preview once the page is opened.
    if (AnswerList && !AnswerList->isEmpty())
        AnswerList->clear();
    // With the versions cleared, BCDA_FBtnClick takes the single-paper path.
    m_versions.clear();
    m_versionAnswers.clear();
}

void TMain_F::ZDSJ_FBtnClick() {
    SJ_PC->setCurrentWidget(ZDSJ_TS);
    setNavigationFrames(ZDSJ_FBtn);
    Label1->setText(QStringLiteral("Test paper auto-Generation"));
    AutoGenPage->openPage();
}

void TMain_F::SDSJ_FBtnClick() {
    SJ_PC->setCurrentWidget(SDSJ_TS);
    setNavigationFrames(SDSJ_FBtn);
    Label1->setText(QStringLiteral("Test paper manual-Generation"));
    ManualGenPage->openPage();
}

// A modal window with no parent; the unique_ptr deletes it once exec returns.
void TMain_F::TKLR_FBtnClick() {
    setNavigationFrames(TKLR_FBtn);
    auto window = std::make_unique<bank::TTIMuLuRu>(nullptr);
    window->exec();
}

void TMain_F::TKWH_FBtnClick() {
    setNavigationFrames(TKWH_FBtn);
    auto window = std::make_unique<bank::TForm1>(nullptr);
    window->exec();
}

// The Options window. For users with permission 0 its button is disabled through the XXSZ_P frame.
void TMain_F::XXSZ_FBtnClick() {
    setNavigationFrames(XXSZ_FBtn);
    auto window = std::make_unique<options::TSet_F>(nullptr);
    window->exec();
}

void TMain_F::Help_FBtnClick() {
    openHelpFile();
}

void TMain_F::About_FBtnClick() {
    auto about = std::make_unique<TAbout_F>(nullptr);
    about->exec();
}

// Closing ends this dialog's exec in Enter_BtnClick, which then quits the application.
void TMain_F::FlatButton2Click() {
    close();
}

// Replaces how each rendering gets its word processor; all later previews and saves use the new
// factory.
void TMain_F::setWordApplicationFactory(WordFactory factory) {
    m_newWord = std::move(factory);
}

namespace {

// Tells the lecturer how a rendering went: the problem that kept the
// document from being begun (`refusedCaption` names a refusal), or what of
// the document, now shown, could not print. An office that could not be
// reached is told while the progress still shows, which then closes. True
// when it was written.
bool tellRendered(const docs::Rendered& rendered, const QString& refusedCaption = QString(),
                  Progress* progress = nullptr) {
    // Only an unreachable office is captioned "Connection error" and closes the progress. Any
    // other problem uses refusedCaption, which is empty by default. On success the notation
    // problems of the written document are reported.
    if (!rendered) {
        const bool unreachable = rendered.problem().kind == Problem::Kind::Unreachable;
        showMessage(rendered.message(),
                    unreachable ? QStringLiteral("Connection error") : refusedCaption,
                    MsgIcon::Error);
        if (unreachable && progress)
            progress->abort();
        return false;
    }
    docs::reportNotationProblems(rendered->notationProblems);
    return true;
}

} // namespace

// Each caller passes a lambda that renders its own source: the saved paper, generated test A or
// generated test B. The paper-B flag is set before rendering and put back when rendering fails, so
// the answers button keeps the label of the answers it still holds.
template <typename Render> void TMain_F::previewTest(bool paperB, Render render) {
    if (!AnswerList)
        AnswerList = std::make_unique<docs::AnswerLines>();
    // The progress outlives the rendering so tellRendered can abort it when the office cannot be
    // reached.
    WindowProgress progress;
    const std::unique_ptr<docs::WordApplication> word = m_newWord();
    const bool before = m_answersOfPaperB;
    // The label passed to the renderer is the paper-B label only when paperB is set, and empty
    // otherwise.
    m_answersOfPaperB = paperB;
    // Unreached, the word processor leaves the answers as they were.
    if (!tellRendered(
            render(*word, progress, *AnswerList, paperB ? papers::paperBLabel() : QString()),
            QStringLiteral("No test generated"), &progress)) {
        m_answersOfPaperB = before;
        return;
    }
    // A successful single preview discards earlier versions, so the answers button prints just
    // this paper's answers.
    m_versions.clear();
    m_versionAnswers.clear();
}

namespace {

// The progress of one rendering among several: the steps go to the window
// the whole run shows, which opens and closes once.
class StepsOf : public Progress {
public:
    // Forwards the operation text and the advances to the shared window. Start, step count, finish
    // and abort do nothing, so each rendering neither reopens nor closes it; the loop that owns
    // the window makes those calls once.
    explicit StepsOf(Progress& whole) : m_whole(whole) {}
    void start() override {}
    void setOperation(const QString& text) override { m_whole.setOperation(text); }
    void setSteps(int) override {}
    void advance(int steps) override { m_whole.advance(steps); }
    void finish() override {}
    void abort() override {}

private:
    Progress& m_whole;
};

} // namespace

// Reads the version count from the page's spin box. When versionCountProblem finds it unusable,
// the problem is shown and nullopt tells the caller to stop.
std::optional<int> TMain_F::versionCount() {
    const int count = AvailablePage->Versions_FSE->value();
    if (const std::optional<Problem> problem = docs::versionCountProblem(count)) {
        showMessage(problem->message, QStringLiteral("Versions"), MsgIcon::Error);
        return std::nullopt;
    }
    return count;
}

// Builds the versions of the saved paper, shuffling choices when ticked, and renders each in turn
// with a word processor of its own. The first failure aborts the shared window and returns,
// leaving the earlier versions and answers in place.
void TMain_F::previewVersions(int count) {
    const Outcome<QList<docs::PaperVersion>> made = docs::paperVersions(
        db::bank(), CurrentTestID, count, AvailablePage->ShuffleChoices_CB->isChecked());
    if (!made) {
        showMessage(made.message(), QStringLiteral("Versions"), MsgIcon::Error);
        return;
    }
    const QList<docs::PaperVersion>& versions = made.value();
    WindowProgress window;
    StepsOf steps(window);
    int total = 0;
    // Each version counts its questions plus 25 steps: three versions of 20 questions give 3 × 45
    // = 135.
    for (const docs::PaperVersion& v : versions)
        total += int(v.questions.size()) + 25;
    window.start();
    window.setSteps(total);
    QList<docs::AnswerLines> answers;
    try {
        for (const docs::PaperVersion& v : versions) {
            const std::unique_ptr<docs::WordApplication> word = m_newWord();
            // Each version collects its own answer lines, which are kept in step with m_versions.
            docs::AnswerLines lines;
            if (!tellRendered(docs::renderPaperVersion(*word, steps, *db::Store::of(db::bank()), v,
                                                       db::documents().folder(), lines,
                                                       docs::versionLabel(v)))) {
                window.abort();
                return;
            }
            answers << lines;
        }
    } catch (...) {
        window.abort();
        throw;
    }
    window.finish();
    // The versions and their answers are stored only after every version rendered.
    m_versions = versions;
    m_versionAnswers = answers;
    // The answers of version A (the saved order) stand for the paper.
    if (!AnswerList)
        AnswerList = std::make_unique<docs::AnswerLines>();
    *AnswerList = answers.first();
    // Version A's answers are never labelled as paper B.
    m_answersOfPaperB = false;
}

// A paper counts as listed only when an id is set and the page holds its question list.
bool TMain_F::paperListed() {
    // Until a paper has been listed there is nothing to print.
    if (CurrentTestID.isEmpty() || !AvailablePage->hasQuestionList()) {
        showMessage(QStringLiteral("No test paper selected yet, please select a test paper "
                                   "first!"),
                    QStringLiteral("No test selected"), MsgIcon::Information);
        return false;
    }
    return true;
}

// More than one version goes to previewVersions. A single version renders the saved paper,
// labelled as paper B when isPaperB says the id is one.
void TMain_F::YLSJ_FBtnClick() {
    if (!paperListed())
        return;
    const std::optional<int> versions = versionCount();
    if (!versions)
        return;
    if (*versions > 1) {
        previewVersions(*versions);
        return;
    }
    previewTest(
        papers::isPaperB(CurrentTestID), [this](docs::WordApplication& word, Progress& progress,
                                                docs::AnswerLines& answers, const QString& label) {
            // The renderer receives the number of questions the page listed for the paper.
            return docs::renderSavedPaper(word, progress, *db::Store::of(db::bank()), CurrentTestID,
                                          AvailablePage->listedQuestionCount(),
                                          db::documents().folder(), answers, label);
        });
}

// Renders generated test A with no label.
void TMain_F::ZDYLSJ_FBtnClick() {
    previewTest(false, [this](docs::WordApplication& word, Progress& progress,
                              docs::AnswerLines& answers, const QString& label) {
        // The marks of the headings are those of the request as it stands now.
        return docs::renderGeneratedTest(word, progress, *db::Store::of(db::bank()), GeneratedTest,
                                         AutoGenPage->request(), db::documents().folder(), answers,
                                         label);
    });
}

// Paper B can be previewed only after a generation that also drew it.
void TMain_F::ZDYLSJB_FBtnClick() {
    if (GeneratedTestB.isEmpty()) {
        showMessage(QStringLiteral("Paper B not generated yet, please tick \"Also draw paper B\" "
                                   "and generate test first!"),
                    QStringLiteral("No test generated"), MsgIcon::Error);
        return;
    }
    previewTest(true, [this](docs::WordApplication& word, Progress& progress,
                             docs::AnswerLines& answers, const QString& label) {
        return docs::renderGeneratedTest(word, progress, *db::Store::of(db::bank()), GeneratedTestB,
                                         AutoGenPage->request(), db::documents().folder(), answers,
                                         label);
    });
}

// Prints every version's answers and then one key, when several versions were previewed and
// answers are held. Otherwise it prints the single answer list, labelled for paper B when the last
// preview was paper B.
void TMain_F::BCDA_FBtnClick() {
    if (m_versions.size() > 1 && AnswerList && !AnswerList->isEmpty()) {
        // Each version's answers, then the key of them all.
        WindowProgress window;
        StepsOf steps(window);
        int total = 0;
        for (const docs::AnswerLines& lines : std::as_const(m_versionAnswers))
            total += int(lines.size()) + 25;
        window.start();
        // The key adds the first version's question count plus 25. Two versions of 10 answer lines
        // and 10 questions give 35 + 35 + 35 = 105 steps.
        window.setSteps(total + int(m_versions.first().questions.size()) + 25);
        try {
            for (int v = 0; v < m_versions.size(); ++v) {
                const std::unique_ptr<docs::WordApplication> word = m_newWord();
                // The answers of version v, labelled with that version's label.
                if (!tellRendered(docs::renderAnswers(*word, steps, &m_versionAnswers[v],
                                                      db::documents().folder(),
                                                      docs::versionLabel(m_versions[v])),
                                  QStringLiteral("Answers not generated"))) {
                    // Stops at the first document that could not be made; later versions and the
                    // key are not attempted.
                    window.abort();
                    return;
                }
            }
            // The key is rendered last, from all the versions and the paper's id.
            const std::unique_ptr<docs::WordApplication> word = m_newWord();
            if (!tellRendered(docs::renderVersionKey(*word, steps, *db::Store::of(db::bank()),
                                                     m_versions, db::documents().folder(),
                                                     CurrentTestID),
                              QStringLiteral("Key"))) {
                window.abort();
                return;
            }
        } catch (...) {
            window.abort();
            throw;
        }
        window.finish();
        return;
    }
    // The single-paper path. Its progress lets tellRendered close it when the office cannot be
    // reached.
    WindowProgress progress;
    const std::unique_ptr<docs::WordApplication> word = m_newWord();
    tellRendered(docs::renderAnswers(*word, progress, AnswerList.get(), db::documents().folder(),
                                     m_answersOfPaperB ? papers::paperBLabel() : QString()),
                 QStringLiteral("Answers not generated"), &progress);
}

// Steps in order: listed paper, version count, the files dialog, building the request, checking
// it, reading the paper's questions, connecting the word processor, then writing. Each failure
// shows its message and stops.
void TMain_F::SaveFiles_FBtnClick() {
    if (!paperListed())
        return;
    const std::optional<int> versions = versionCount();
    if (!versions)
        return;
    papers::SaveFilesChoice defaults;
    defaults.folder = QDir::homePath();
    // The key is ticked by default only when more than one version is asked for.
    defaults.key = *versions > 1;
    const std::optional<papers::SaveFilesChoice> choice = papers::askSaveFiles(this, defaults);
    if (!choice)
        return;
    docs::PaperFilesRequest request;
    request.paperId = CurrentTestID;
    request.versions = *versions;
    request.shuffleChoices = AvailablePage->ShuffleChoices_CB->isChecked();
    // The formats list is emptied first, so only the ticked formats are written.
    request.formats.clear();
    if (choice->pdf)
        request.formats << docs::FileFormat::Pdf;
    if (choice->odt)
        request.formats << docs::FileFormat::Odt;
    if (choice->docx)
        request.formats << docs::FileFormat::Docx;
    request.answers = choice->answers;
    request.key = choice->key;
    request.folder = choice->folder;
    request.overwrite = choice->replace;
    const QString caption = QStringLiteral("Save Files");
    // Refused before the word processor is asked for.
    if (Done checked = docs::checkFilesRequest(request); !checked) {
        showMessage(checked.message(), caption, MsgIcon::Error);
        return;
    }
    // A paper whose saved questions cannot be read is refused before the word processor is
    // started.
    if (const auto saved = docs::savedQuestions(db::bank(), CurrentTestID); !saved) {
        showMessage(saved.message(), caption, MsgIcon::Error);
        return;
    }
    const std::unique_ptr<docs::WordApplication> word = m_newWord();
    try {
        // Any std::exception from connecting is reported as an office that cannot be reached.
        word->connect();
    } catch (const std::exception&) {
        showMessage(QStringLiteral("Cannot connect, Word not installed"),
                    QStringLiteral("Connection error"), MsgIcon::Error);
        return;
    }
    WindowProgress progress;
    const Outcome<docs::WrittenFiles> wrote =
        docs::writePaperFiles(*word, progress, db::bank(), request, db::documents().folder());
    // Disconnected whether or not the writing succeeded.
    word->disconnect();
    if (!wrote) {
        showMessage(wrote.message() + QStringLiteral("\n\nNo file of this paper was left behind."),
                    caption, MsgIcon::Error);
        return;
    }
    const docs::WrittenFiles& files = wrote.value();
    // Each written file's notation problems are reported on their own.
    for (const QStringList& problems : std::as_const(files.notationProblems))
        docs::reportNotationProblems(problems);
    const QStringList& written = files.paths;
    // For two files the text reads "2 files written:" followed by one path per line.
    showMessage(QStringLiteral("%1 files written:\n%2")
                    .arg(written.size())
                    .arg(written.join(QLatin1Char('\n'))),
                caption, MsgIcon::Information);
}

// Asks for the sheets' folder and options, builds the request, and writes the answer sheets with a
// progress window.
void TMain_F::Sheets_FBtnClick() {
    if (!paperListed())
        return;
    const std::optional<int> versions = versionCount();
    if (!versions)
        return;
    const QString caption = QStringLiteral("Answer Sheets");
    sheets::SheetsChoice defaults;
    defaults.folder = QDir::homePath();
    const std::optional<sheets::SheetsChoice> choice = sheets::askAnswerSheets(this, defaults);
    if (!choice)
        return;
    // Sheets by class list need the CSV file chosen in the dialog.
    if (choice->byClassList && choice->classList.isEmpty()) {
        showMessage(QStringLiteral("Choose the class list: a CSV file of lines id,name or "
                                   "id,name,version."),
                    caption, MsgIcon::Error);
        return;
    }
    // Versions as the page asks for them; one (the page's default) takes
    // every version the paper keeps, the versions its papers were printed
    // in.
    const bool several = *versions > 1;
    // With several versions the count and the shuffle choice go in. With one, 0 and nullopt leave
    // the versions to the paper.
    const sheets::SheetsRequest request = sheets::sheetsRequestOf(
        *choice, CurrentTestID, several ? *versions : 0,
        several ? std::optional<bool>(AvailablePage->ShuffleChoices_CB->isChecked())
                : std::nullopt);
    WindowProgress progress;
    const Outcome<sheets::WrittenSheets> written =
        sheets::writeAnswerSheets(db::bank(), request, progress);
    if (!written) {
        showMessage(written.message(), caption, MsgIcon::Error);
        return;
    }
    showMessage(sheets::sheetsWrittenText(written.value()), caption, MsgIcon::Information);
}

// Asks whether to read files or a folder, collects the paths, reads them as one batch, and opens
// the results review with a report of what was read.
void TMain_F::ReadScans_FBtnClick() {
    if (!paperListed())
        return;
    const QString caption = QStringLiteral("Read Scans");
    // Scans come as files (a scanner's PDF, TIFF, PNG, JPEG) or a folder.
    QMessageBox ask(QMessageBox::Question, caption,
                    QStringLiteral("Read scan files, or a folder of them?"), QMessageBox::Cancel,
                    this);
    // Both choices use AcceptRole, so clickedButton, not exec's result, tells them apart.
    QAbstractButton* files = ask.addButton(QStringLiteral("Files..."), QMessageBox::AcceptRole);
    QAbstractButton* folder = ask.addButton(QStringLiteral("Folder..."), QMessageBox::AcceptRole);
    ask.exec();
    QStringList paths;
    if (ask.clickedButton() == files)
        paths = QFileDialog::getOpenFileNames(
            this, caption, QDir::homePath(),
            QStringLiteral("Scans (*.pdf *.tif *.tiff *.png *.jpg *.jpeg);;All files (*)"));
    else if (ask.clickedButton() == folder)
        if (const QString dir = QFileDialog::getExistingDirectory(this, caption, QDir::homePath());
            !dir.isEmpty())
            paths << dir;
    // Cancel, closing the box, or an empty choice in either file dialog leaves no paths, and
    // nothing is read.
    if (paths.isEmpty())
        return;
    // One store serves both the reading and the results review that follows.
    const std::unique_ptr<db::Store> store = db::Store::of(db::bank());
    // A range of 0 to 0 shows a busy bar until the first progress call sets the maximum.
    QProgressDialog progress(QStringLiteral("Reading the scans..."), QStringLiteral("Cancel"), 0, 0,
                             this);
    progress.setObjectName(QStringLiteral("ReadScans_Progress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    // Shown at once rather than after the usual delay.
    progress.setMinimumDuration(0);
    std::atomic<bool> cancel{false};
    sheets::BatchOptions options;
    options.cancel = &cancel;
    // Called by the batch with the pages done and the total. At 3 of 10 the label reads "Page 3 of
    // 10 read". processEvents lets a click on Cancel register, which then sets the flag the batch
    // reads through options.cancel.
    options.progress = [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setLabelText(QStringLiteral("Page %1 of %2 read").arg(done).arg(total));
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            cancel = true;
    };
    const Outcome<sheets::BatchReport> report =
        sheets::readBatch(*store, CurrentTestID, paths, options);
    progress.close();
    if (!report) {
        showMessage(report.message(), caption, MsgIcon::Error);
        return;
    }
    // A cancelled batch shows nothing further.
    if (report.value().cancelled)
        return;
    // The report lists unread pages, then duplicates, then a closing summary line.
    QStringList lines;
    for (const sheets::UnreadPage& page : report.value().unread)
        lines << sheets::unreadLine(page);
    lines << report.value().duplicates;
    lines << QStringLiteral("Read %1 of %2: %3 marked, %4 left to decide.")
                 .arg(report.value().read)
                 .arg(counted(report.value().pages, "page", "pages"),
                      counted(report.value().copies.size(), "copy", "copies"),
                      counted(report.value().uncertain, "box", "boxes"));
    showResults(*store, lines, caption);
}

// Opens the review of the paper's marked copies in a modal results window. The report lines come
// first; they are empty when opened from the Results button.
void TMain_F::showResults(db::Store& store, const QStringList& report, const QString& caption) {
    Outcome<sheets::ResultsReview> review = sheets::ResultsReview::open(store, CurrentTestID);
    if (!review) {
        showMessage(review.message(), caption, MsgIcon::Error);
        return;
    }
    sheets::TResults_F results(review.value(), report, this);
    results.exec();
}

// Opens the review only when at least one copy of the paper already has results.
void TMain_F::Results_FBtnClick() {
    if (!paperListed())
        return;
    const QString caption = QStringLiteral("Results");
    const std::unique_ptr<db::Store> store = db::Store::of(db::bank());
    if (store->copyResults(CurrentTestID).isEmpty()) {
        showMessage(QStringLiteral("No copy of this paper is marked yet: read the scans of its "
                                   "answer sheets first."),
                    caption, MsgIcon::Information);
        return;
    }
    showResults(*store, {}, caption);
}

// Hover recolouring is shared by all navigation buttons through the sender passed in.
void TMain_F::XYSJ_FBtnMouseEnter(QObject* sender) {
    if (auto* b = qobject_cast<TFlatButton*>(sender))
        b->setCaptionColor(maroon());
}

void TMain_F::XYSJ_FBtnMouseLeave(QObject* sender) {
    if (auto* b = qobject_cast<TFlatButton*>(sender))
        b->setCaptionColor(Qt::black);
}

// Reads the paper's statistics. With no marked copy there is nothing to show.
void TMain_F::Stats_FBtnClick() {
    if (!paperListed())
        return;
    const auto store = db::Store::of(db::bank());
    const Outcome<results::PaperStatistics> read = results::paperStatistics(*store, CurrentTestID);
    if (!read) {
        errorMessage(read.message());
        return;
    }
    if (read->copies == 0) {
        showMessage(QStringLiteral("No copy of this paper is marked yet: there are no "
                                   "statistics."),
                    QStringLiteral("Statistics"), MsgIcon::Information);
        return;
    }
    results::TStatsForm form(CurrentTestID, read.value(), this);
    form.exec();
}

// Not tied to a listed paper: the rules come from the settings file in the data folder, and the
// form works on the whole bank.
void TMain_F::Difficulty_FBtnClick() {
    const Outcome<results::DifficultyRules> rules =
        results::difficultyRules(AppPaths::settingsFileIn(AppPaths::dataDir()));
    if (!rules) {
        errorMessage(rules.message());
        return;
    }
    const auto store = db::Store::of(db::bank());
    results::TDifficultyForm form(*store, rules.value(), this);
    form.exec();
}

// After the form closes, typed marks that were not saved are saved only on Yes; No discards them.
void TMain_F::WrittenMarks_FBtnClick() {
    if (!paperListed())
        return;
    const auto store = db::Store::of(db::bank());
    results::TMarksForm form(*store, CurrentTestID, this);
    form.exec();
    // Marks typed and not saved are asked about rather than lost.
    if (form.isChanged() &&
        showMessage(QStringLiteral("Save the marks typed?"), QStringLiteral("Written marks"),
                    MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        if (Done saved = form.save(); !saved)
            errorMessage(saved.message());
}

} // namespace tolvane

/*
 * Holds the fixed lines of the notice and instruction boxes and the small window commands around
 * them. Each command changes only flags or geometry in WindowState or DisplayTexts, plus a
 * dashboard redraw once the run has stepped far enough. The text tables are kept as source
 * literals and handed out through Cp1252Lines as the Windows-1252 lines the boxes hold. Showing a
 * box hides the Edit5 field and sets the box's visible flag. Closing it clears the flag and,
 * depending on the sim's StepCount, calls StaticDashboard; only the notice's close also turns the
 * frame timer back on.
 */
#include "window/textboxes.h"

#include "formats/cp1252.h"

namespace kravelo {

namespace {

// The instructions, line by line; blanks at either end belong to the lines.
constexpr const char* kInstructionLines[] = {
    "                BRUKSANVISNING",
    "Denna ruta försvinner om du klickar på den",
    "",
    "Om du inte gör något följer bilen en körcykel.Om du inte ändrat körcykelfil finns ",
    "körcykeln i KARTA.CYK.",
    "",
    "Om du i Konstanter-Programkonstanter har satt Vägkrökar till N går bilen rakt ",
    "fram på rak väg.Sätter du Vägkrökar till J hämtar programmet uppgifter om",
    "vägkrökar från körcykeln,vägkrökar som du måste parera för att inte köra ",
    "i diket.",
    "",
    "Du kör med siffertangenterna till höger på tangentbordet. NumLock-lampan ",
    "skall vara tänd./",
    "",
    "    4 = sväng vänster            6 = sväng höger",
    "     8 = ökat gaspådrag         2 = minskat gaspådrag    ",
    "     0 = broms                        5 = frigör broms",
    "",
    "",
    "Så snart du använder 2 eller 8 tar du över motorstyrningen från körcykeln.",
    "Först då börjar 0 och 5 för styrning av broms att fungera.Med SPACE kan ",
    "du återlämna motorstyrningen till körcykeln.",
    "",
    "I stället för att använda 8 - 2 kan du styra motorn med P - p.Styrningen sker ",
    "då i mindre steg och så att momentet hålls konstant.",
    "",
    "Bilen har också en konstantfarthållare.Den kopplas in om du använder ",
    "< eller >.Dessa ändrar begärd fart nedåt resp uppåt.Den smala stapeln i",
    "hastighetsmätarens överkant ger hela tiden begärd hastighet enligt ",
    "körcykeln.",
    "",
    "7 -  9 ger större och 1 - 3 ger mindre rattutslag än 4 - 6.",
    "",
    "M - m ger styrning med mus.Muspekaren högt upp på skärmen ger gaspådrag ",
    "lägre ner ger bromsning.Om du har satt Konstanter - Programkonstanter - ",
    "vägkrökar till J sker även sidstyrningen med musen.",
    "",
    "C - c  frikopplar och slår ifrån motorn.",
    "",
    "Med G - g kan du manuellt styra växlingen.G ger uppväxling och g ger ",
    "nedväxling.A - a  återför växlingen till automatlåda.",
    "",
    "Med L - l  kan du ändra lutningen på vägen. L ger uppförsbacke och l ger ",
    "nerförsbacke.",
    "",
    "Q - q sätter Fulltid = aktuell tid och stoppar därigenom programmet.",
    "",
    "Vad visar skärmen?",
    "===============",
    "",
    "Rubrikraden: Namnet efter Ver 2.0 hämtas från \"Jag heter\" som du kan ",
    "ändra via Konstanter-Använda filer. Bilmodell är namnet på Bilmappen.",
    "Därefter följer mitt namn och min adress.",
    "",
    "Raden under rubrikraden: Acceleration under senaste beräkningscykeln i ",
    "m/s2. Iliggande växel. Dt d v s den tid som senaste beräkningscykeln tog. ",
    "Moder enligt:",
    "          < I eller P   = motorstyrning från tangentbordet  M = från mus",
    "          L  = Lutning hämtad från tangentbordet",
    "          R  = Realtid      D = Fast värde på Dt enligt Konstanter-Moder",
    "           r = Realtid        d = Fast värde på Dt enligt körcykel",
    "          Av   Mv  = Automatisk eller manuell växling",
    "          T = Tidscykel     K = Karta",
    "           C = Frikopplad och frånslagen motor",
    "Raden avslutas med körtiden.",
    "",
    "Så följer hastighetsmätaren.",
    "",
    "Raden under hastighetsmätaren: Körd sträcka i km. Höjd i m över startpunkt.",
    "Genomsnittlig bensinförbrukning och förbrukningen under senaste beräk-",
    "ningscykeln,båda i cl/mil.",
    "",
    "Strax under denna rad,ungefär mitt på skärmen finns en siffra som hör till ",
    "musseldiagramet.Det är momentaxelns maximala värde d v s maxmoment ",
    "för den använda motorn.Detta hämtas från motortabellen, inte från ",
    "musseldiagramet.",
    "",
    "Under körsträcka och höjd finns väglutningen angiven och därunder finns en ",
    "lutningsmätare.",
    "",
    "Längst till vänster finns en grön bensinmätare och under den anges kvar-",
    "varande bensinmängd i liter.Till höger om den finns en grå CO-mätare,",
    "en ljusbrun NOx-mätare och en mörkbrun HC-mätare.Dessa anger medel-",
    "värde av utsläpp under hela körningen.Värdena anges i g/mil och de finns ",
    "utskrivna under mätarna (om de understiger 100 g /mil.",
    "",
    "Till höger om musseldiagramet anges utsläpp av CO , NOx och HC i g /mil ",
    "och verkningsgraden i % under senaste beräkningscykeln.",
    "",
    "Vad betyder siffrorna i körcykelfilen?",
    "=============================",
    "",
    "Första kolumnen anger körd tid i sekunder om det är en tidscykel eller körd ",
    "väg i  meter om det är en karta.",
    "",
    "Andra kolumnen anger begärd hastighet i m/s. Tänk på att om du låter ",
    "bilen stanna i Karta kommer den aldrig fram till nästa rad.Det finns visser-",
    "ligen inlagt en krypfunktion som gör att hastigheten inte blir exakt noll.Det ",
    "är den funktionen som gör att det överhuvud taget går att starta i Karta.",
    "",
    "Tredje kolimnen anger  lutning i %,negativa värden=utförsbacke,positiva ",
    "värden=uppförsbacke.",
    "",
    "Fjärde kolumnen anger mod (se mera om moder nedan).",
    "",
    "Femte kolumnen anger tidsinkrement. -1 = realtid.",
    "",
    "Sjätte kolumnen används för vägkrökar.Siffror mellan 1000 och",
    "10000 anger vägkrökar.Tusentalssiffran anger hur brant kurvan är och ",
    "resten av siffran anger kurvans väglängd i meter.",
    "",
    "Använda moder:",
    "                                  3 = Frikopplad och frånslagen motor",
    "                                20 = Byt cykeltyp från tidscykel till karta eller omvänt",
    "                              100 = Programslut",
    "                              101 - 110 = Växelstyrning.Manuell växling med de två ",
    "                                                 sista siffrorna som växelnr.",
    "                              120 = Automatväxel",
    "    ",
};

// Three lines, the middle one empty; the leading blanks of the first line are kept as part of it.
constexpr const char* kNoticeLines[] = {
    "              Denna ruta försvinner om du klickar på den.",
    "",
    "Funktionen ännu ej inlagd.",
};

// The picture's start-up place, the same geometry WindowState gives StartPicture by default;
// ToggleStartPicture returns to it.
constexpr BoxGeometry kStartPictureAtPlace{248, 176, 369, 281};
// The enlarged geometry is the only one with Left 0, which is how ToggleStartPicture tells the two
// states apart.
constexpr BoxGeometry kStartPictureEnlarged{0, 0, 750, 580};

}  // namespace

std::vector<std::string> NoticeLines() {
    return Cp1252Lines(kNoticeLines);
}

// Each call builds a new vector from the table, so a caller may change the lines it gets without
// touching the constants.
std::vector<std::string> InstructionLines() {
    return Cp1252Lines(kInstructionLines);
}

void ShowNotice(WindowState& win, DisplayTexts& texts) {
    // Hides the Edit5 field (the torque-axis field) while the notice is up; CloseNotice does not
    // set it back itself, and the frame timer is left as it is.
    texts.Edit5Visible = false;
    win.NoticeVisible = true;
}

void CloseNotice(Model& m, WindowState& win, Frontend& f) {
    win.NoticeVisible = false;
    // The redraw and the timer restart happen only when StepCount exceeds 2; with StepCount 0, 1
    // or 2 the click only hides the notice and the timer stays as it was.
    if (m.sim.StepCount > 2) {
        StaticDashboard(m, f);
        m.disp.TimerEnabled = true;
    }
}

void ShowInstructions(WindowState& win, DisplayTexts& texts) {
    texts.Edit5Visible = false;
    win.InstructionsVisible = true;
}

void CloseInstructions(Model& m, WindowState& win, Frontend& f) {
    win.InstructionsVisible = false;
    // The threshold here is StepCount above 1, so at StepCount 2 closing the instructions redraws
    // while closing the notice would not; the timer is not changed here.
    if (m.sim.StepCount > 1) StaticDashboard(m, f);
}

void ToggleSound(WindowState& win, DisplayTexts& texts) {
    // The switch is flipped first and the caption follows the new value: with sound now on the
    // item reads "Tyst", with it off it reads "Ljud på". Only the second literal is converted,
    // since "Tyst" is plain ASCII and has the same bytes in Windows-1252.
    texts.SoundOn = !texts.SoundOn;
    win.SoundItemCaption = texts.SoundOn ? "Tyst" : Utf8ToCp1252("Ljud på");
}

void ToggleStartPicture(WindowState& win) {
    BoxGeometry& g = win.StartPicture;
    // The picture starts at Left 248, so the first click gives {0,0,750,580}. The next click sees
    // Left 0 and restores {248,176,369,281}, and further clicks keep alternating.
    if (g.Left == 0) {
        g = kStartPictureAtPlace;
    } else {
        g = kStartPictureEnlarged;
    }
}

void HidePreword(DisplayTexts& texts) {
    // Only the flag changes; the PrewordBox geometry in WindowState stays as it was.
    texts.PrewordVisible = false;
}

}  // namespace kravelo

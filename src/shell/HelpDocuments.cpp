/*
 * Holds two Italian texts as HTML, the user guide and the notes on the current release, and turns
 * them into PDF files in the data folder. installHelpDocuments looks for each file and calls
 * writeHelpDocument for a missing one, which takes its text from helpDocumentText, lays it out as
 * A4 pages in memory and then stores the bytes through platform::WholeFile. The number tipo runs
 * through all three steps: 2 means the update notes, and the other value used here, 1, means the
 * guide. Nothing is kept between calls, so what exists on disk alone decides what gets written.
 */
#include "HelpDocuments.h"

#include <QFileInfo>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QBuffer>
#include <QTextDocument>

#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "store/Globals.h"

namespace shell {

namespace {

// The user guide. It says what the program does today and how each window is used.
const char* const Guide = R"(
<h1>Brivola per Windows - Cartalume</h1>
<p><i>Guida in linea &mdash; versione 13.1.1</i></p>

<h2>1. Che cosa fa il programma</h2>
<p>Cartalume &egrave; uno schedario per piccoli uffici. Si tengono uno o pi&ugrave; <b>schedari</b> (archivi),
numerati da 001 a 999; ogni schedario contiene <b>schede</b>, cio&egrave; registrazioni fino a 20 campi di
testo con nomi, tipi e lunghezze decisi per ciascuno schedario, pi&ugrave; una categoria, un indirizzo e-mail,
le note, fino a cinque immagini e un documento di annotazioni formattato. Dalle schede si stampano elenchi con
totali, lettere composte da modelli e la singola scheda su un modulo disegnato dall'utente.</p>

<h2>2. Dove stanno i dati</h2>
<p>Il programma tiene tutto sotto la cartella indicata dalla variabile d'ambiente <b>BRIVOLA_ROOT</b> (se manca,
la cartella <tt>brivola</tt> dei dati dell'utente, di solito <tt>~/.local/share/brivola</tt>). La cartella
del programma &egrave; <tt>redazu/</tt> e quella dei dati <tt>redazu/brvsch/</tt>: il primo avvio le crea
e vi installa le immagini di sfondo e questa guida. I file conservano il formato delle versioni precedenti,
per cui una cartella dati gi&agrave; esistente pu&ograve; essere copiata e usata cos&igrave; com'&egrave;.</p>
<p>Altre impostazioni dall'ambiente: <b>BRIVOLA_PRINTER</b> (la stampante da usare),
<b>BRIVOLA_DRIVES</b> (a quali cartelle corrispondono le lettere di unit&agrave; dei percorsi scritti dalle
versioni precedenti, per esempio <tt>C=/home/ufficio/c;E=/media/usb</tt>), <b>BRIVOLA_BULLETIN_URL</b>
(l'indirizzo del server del notiziario) e <b>BRIVOLA_BULLETIN_TIMEOUT</b> (il tempo massimo di attesa del
notiziario, in millisecondi).</p>

<h2>3. Avvio e accesso</h2>
<p>All'avvio la finestra principale si apre a tutto schermo e la riga di stato mostra &laquo;Attendere -
inizializzazione sistema&raquo;. Se &egrave; in attesa una nuova versione del programma di assistenza, viene
installata; se il notiziario del giorno manca e il server del notiziario &egrave; impostato, viene scaricato
(&laquo;Controllo disponibilit&agrave; aggiornamenti&raquo;), con un tempo massimo di attesa.</p>
<p>Poi compare la finestra di accesso, che saluta con &laquo;Buon lavoro con Brivola&raquo; o con il saluto del
giorno del notiziario:</p>
<ul>
<li><b>Senza tabella degli utenti</b> la finestra si chiama &laquo;Informazioni&raquo; e ha solo il tasto
&laquo;Continua&raquo;: si lavora come &laquo;Utente non identificato&raquo; (utente 00).</li>
<li><b>Con la tabella degli utenti</b> la finestra si chiama &laquo;Inserimento password di accesso&raquo;: si
scrive la propria password (i caratteri non vengono mostrati) e si preme Invio o &laquo;Continua&raquo;. Una
password sbagliata d&agrave; il messaggio &laquo;La password immessa non &egrave; corretta&raquo; e si pu&ograve;
riprovare. Le maiuscole contano; gli spazi prima e dopo la password no. Chiudere la finestra senza una
password valida chiude il programma.</li>
</ul>
<p>L'utente entrato compare nel riquadro &laquo;Utente:&raquo; in alto a destra con il suo numero e il suo nome.
L'utente 01 &egrave; l'amministratore del sistema.</p>

<h3>La tabella degli utenti</h3>
<p>&laquo;Utilit&agrave;&raquo; &rarr; &laquo;Imposta tabella utenti&raquo; (solo per l'amministratore, o per chiunque
quando la tabella non esiste ancora) apre la &laquo;Tabella utenti&raquo;: 18 righe con il nome e la password di
ciascun utente, in chiaro; la barra di scorrimento a destra porta fino all'utente 30. Invio passa dal nome
alla password e alla riga seguente. Quando la tabella non esiste, la prima riga propone l'amministratore con
la password iniziale <b>girasolebianco</b>: cambiatela subito.</p>
<ul>
<li><b>Conferma</b> registra la tabella (file <tt>brivola.pxd</tt>); dal prossimo avvio il programma chiede la
password. La password dell'amministratore non pu&ograve; restare vuota. Un utente con la password vuota non
pu&ograve; entrare. Le password valgono fino a 25 caratteri; le lettere accentate e i simboli sono ammessi
solo nelle prime posizioni (per esempio una &laquo;&egrave;&raquo; fino all'undicesimo carattere): una password
che non si pu&ograve; memorizzare viene rifiutata con un messaggio.</li>
<li><b>Annulla</b>, o un clic su un'altra finestra del programma, chiude senza registrare.</li>
<li><b>Disattiva</b>, dopo una conferma, cancella la tabella: dal prossimo avvio nessuno dovr&agrave; pi&ugrave;
inserire una password.</li>
</ul>
<h3>Cambiare la propria password</h3>
<p>Gli utenti dal 02 al 99 usano &laquo;Utilit&agrave;&raquo; &rarr; &laquo;Imposta password di accesso&raquo;: si
scrive la password attuale (niente, se non era mai stata definita) e quella nuova, poi &laquo;Conferma&raquo;. La
nuova password vale dal prossimo avvio. Se la dimenticate, solo l'amministratore pu&ograve; assegnarvene
un'altra.</p>

<h2>4. La finestra principale</h2>
<p>In alto c'&egrave; la barra con i tasti degli strumenti, il riquadro dello schedario corrente (numero e
nome; il tasto con l'elenco accanto apre la &laquo;Selezione schedario&raquo;), il riquadro dell'utente e la
<b>data di lavoro</b>. Cambiando la data di lavoro, il programma considera &laquo;oggi&raquo; quel giorno (date
di creazione, pi&egrave; di pagina delle stampe, notiziario) senza toccare l'orologio del computer; al
prossimo avvio torna la data del computer. La riga di stato in fondo alla barra mostra la notizia del giorno
del notiziario.</p>
<p>I menu &laquo;Schede&raquo;, &laquo;Stampe&raquo;, &laquo;Schedario&raquo;, &laquo;Utilit&agrave;&raquo; e
&laquo;Internet&raquo; portano a tutte le funzioni; quelle che lavorano su uno schedario rispondono
&laquo;Nessun archivio selezionato&raquo; finch&eacute; non ce n'&egrave; uno corrente. &laquo;Fine lavoro&raquo;
chiede &laquo;Sei proprio sicuro?&raquo; e chiude il programma; chiudere la finestra principale lo chiude senza
domande (le modifiche non confermate nelle altre finestre vanno perse).</p>
<p>I tasti predefiniti della barra sono: Informazioni, Guida in linea (questo documento), Dettaglio ultimi
aggiornamenti (le novit&agrave; della versione), Copie di backup, Ripristino copie di backup, Calcolatrice (la
prima calcolatrice trovata sul sistema), Imposta stampante, Scarica aggiornamenti disponibili, Invia
messaggio al centro assistenza, Fine lavoro. Passando con il mouse su un tasto compare la sua descrizione.
Un file <tt>brivola.btt</tt> nella cartella dei dati pu&ograve; definire una barra diversa.</p>

<h2>5. Gli schedari</h2>
<p>Al primo avvio il programma chiede di creare il primo schedario; agli avvii seguenti apre lo schedario 001.</p>
<ul>
<li><b>Crea nuovo schedario</b> (menu &laquo;Schedario&raquo;): nome, quattro righe di note e descrizione;
lo schedario prende il primo numero libero e diventa quello corrente.</li>
<li><b>Selezione schedario</b> (il tasto accanto al nome dello schedario): l'elenco di tutti gli schedari; un
clic su una riga lo rende corrente, i tasti &laquo;Riordina&raquo; ordinano l'elenco per colonna,
&laquo;Elenco&raquo; lo stampa, &laquo;Esci&raquo; lascia le cose come sono.</li>
<li><b>Aggiorna schedario</b>: &laquo;Modifica intestazione schedario&raquo; (nome, note, descrizione),
&laquo;Definizione campi scheda&raquo; (nome, tipo &mdash; alfanumerico o numerico con 0&ndash;3 decimali &mdash;
e lunghezza dei 20 campi; il campo 1 &egrave; il nome con cui le schede vengono ordinate e cercate),
&laquo;Definizione categorie schede&raquo; (i nomi delle 99 categorie), &laquo;Definizione forma di stampa
schede&raquo; (vedi il capitolo 8) e &laquo;Variazione indici schede&raquo; (il contatore delle schede, da
usare solo per riparare uno schedario).</li>
<li><b>Duplicazione schedario</b>: copia lo schedario corrente, con tutte le schede, in un nuovo schedario
che diventa corrente.</li>
<li><b>Eliminazione schedario</b>: cancella lo schedario corrente con le sue schede (lo schedario 001 non
si pu&ograve; eliminare) e rende corrente il 001.</li>
<li><b>Verifica lista archivi</b> (menu &laquo;Utilit&agrave;&raquo;): controlla e corregge i numeri
dell'elenco degli schedari.</li>
</ul>

<h2>6. Le schede</h2>
<p>&laquo;Schede&raquo; &rarr; &laquo;Aggiornamento archivio&raquo; apre la finestra &laquo;Gestione schede&raquo;:
una scheda alla volta, con le etichette dei campi dello schedario, la categoria, l'e-mail, le note e le
immagini. La barra di scorrimento scorre le schede in ordine di nome. Per trovare una scheda si scrive
l'inizio del nome nella casella di ricerca e si preme Invio o &laquo;Cerca&raquo;; &laquo;Lista&raquo; apre la
&laquo;Selezione scheda&raquo; con tutte le schede il cui nome contiene il testo scritto, e un clic su una di
esse la mostra.</p>
<ul>
<li><b>Inserimento</b> prepara una scheda vuota; <b>Duplica</b> una nuova scheda con i valori di quella
mostrata; <b>Modifica</b> permette di cambiare la scheda mostrata. <b>Conferma</b> registra,
<b>Annulla</b> abbandona le modifiche.</li>
<li><b>Elimina</b> segna la scheda come eliminata (resta visibile in fondo all'ordine e si pu&ograve;
riprendere con <b>Recupera</b>); il suo posto viene riusato dalla prossima scheda inserita.</li>
<li><b>Riordina</b> ricostruisce l'ordine delle schede; il programma riordina da solo quando serve.</li>
<li><b>Stampa</b> stampa la scheda mostrata sulla sua forma di stampa.</li>
<li><b>Annotazioni</b> apre il documento di annotazioni della scheda: testo formattato (caratteri, colori,
allineamento, elenchi puntati) che si pu&ograve; stampare e che viene salvato uscendo.</li>
<li>Le <b>immagini</b>: &laquo;Seleziona immagine&raquo; sceglie il file della posizione mostrata (da 1 a 5),
&laquo;Elimina immagine&raquo; la toglie, i tasti &lt; e &gt; passano da una all'altra. Le immagini restano dove
sono: la scheda ne ricorda il percorso.</li>
<li><b>Fine lavoro</b> chiude la finestra riordinando le schede se necessario.</li>
</ul>

<h2>7. Le stampe</h2>
<p>Senza una stampante ogni stampa diventa un file PDF nella cartella <tt>redazu/PDF</tt>, che viene aperto
con il visualizzatore del desktop.</p>
<h3>Stampa elenco schede</h3>
<p>La finestra &laquo;Elenco schede&raquo; elenca le schede dello schedario; si restringe l'elenco con la
categoria, l'intervallo &laquo;Dalla scheda&raquo; &ndash; &laquo;Alla scheda&raquo; e l'inizio dei valori dei
campi, poi &laquo;Aggiorna lista&raquo;. La colonna di marcatura dice quali schede stampare (SI/NO);
&laquo;Tutti&raquo; e &laquo;Nessuno&raquo; le marcano tutte o nessuna, &laquo;Riordina&raquo; ordina l'elenco.
In &laquo;Utilizza prospetto&raquo; si sceglie il prospetto, cio&egrave; quali valori stampare in quali
colonne, con quali caratteri e con quali totali; &laquo;Prospetto&raquo; apre l'editor dei prospetti, dove le
colonne si allargano trascinandone i bordi e &laquo;Memorizza&raquo; salva. &laquo;Stampa&raquo; stampa le
schede marcate SI.</p>
<h3>Stampa lettere (mailing cartaceo)</h3>
<p>Stessa finestra di selezione; in &laquo;Utilizza prospetto&raquo; si sceglie il modello di lettera.
&laquo;Prospetto&raquo; apre la &laquo;Gestione prospetti&raquo;, l'editor dei modelli: testo formattato in cui
si inseriscono i campi della scheda dall'elenco dei campi (segnaposto come <tt>$$$002$$$</tt>), con i tasti
per memorizzare, duplicare, importare un file RTF ed eliminare un modello. La stampa produce una lettera per
ogni scheda marcata, con i valori della scheda al posto dei segnaposto.</p>

<h2>8. Le forme di stampa delle schede</h2>
<p>&laquo;Definizione forma di stampa schede&raquo; stabilisce quali campi della scheda si stampano e dove
(le coordinate si scrivono o si fanno calcolare con &laquo;Calcolo automatico coordinate&raquo;), i loro colori,
il testo dell'e-mail e se stampare su carta bianca anche la griglia del modulo. &laquo;Stampa esempio&raquo; e
&laquo;Stampa coordinate&raquo; stampano una pagina di prova e l'elenco delle coordinate; &laquo;Personalizza il
modulo&raquo; apre il disegnatore del modulo (linee, rettangoli, testi e immagini) con la sua stampa di
prova.</p>

<h2>9. Utilit&agrave;</h2>
<ul>
<li><b>Imposta intestazione utilizzatore</b>: le 16 righe con nome, indirizzi, telefoni, codici e note
dell'ufficio, usate nelle intestazioni delle stampe.</li>
<li><b>Imposta margini tabulati</b>: margini, cornice, caratteri, interlinea e ombreggiatura delle stampe a
tabella, con un'anteprima della pagina.</li>
<li><b>Imposta stampante</b>: l'orientamento (verticale o orizzontale) di tutte le stampe seguenti.</li>
<li><b>Imposta sfondo</b>: lo sfondo della finestra principale &mdash; un colore, una delle quindici
immagini, un'immagine propria o solo la barra.</li>
<li><b>Imposta tabella utenti</b> e <b>Imposta password di accesso</b>: vedi il capitolo 3.</li>
</ul>

<h2>10. Internet e assistenza</h2>
<p>Le voci del menu &laquo;Internet&raquo; (verifica e scarico degli aggiornamenti, messaggio o copia degli
archivi al centro di assistenza, parametri di posta elettronica) avviano il programma di assistenza
<tt>brvxass</tt> della cartella <tt>redazu/</tt>, che non fa parte di Cartalume: se manca, un messaggio lo dice.
Se il programma di assistenza &egrave; gi&agrave; in funzione non ne viene avviata una seconda copia.
&laquo;Scarica aggiornamenti disponibili&raquo; chiude Cartalume dopo averlo avviato. &laquo;Invia copia degli
archivi&raquo; scrive prima nel file <tt>brvxass.lgg</tt> quali file appartengono allo schedario corrente. Un
file <tt>brvxass.ex_</tt> lasciato nella cartella viene installato al prossimo avvio.
&laquo;Sito Internet&raquo; apre nel browser l'indirizzo del server impostato in BRIVOLA_BULLETIN_URL.</p>
<p>Il <b>notiziario</b> (<tt>redazu/brivola.bnn</tt>) viene scaricato al massimo una volta al giorno da
quel server; se lo scarico non riesce resta quello vecchio e il programma parte comunque.</p>

<h2>11. Funzioni non ancora disponibili</h2>
<p>In questa versione rispondono &laquo;non ancora disponibile&raquo;: la stampa delle etichette e la loro forma
di stampa, l'invio delle lettere per posta elettronica e i parametri di invio, l'agenda, l'importazione e
l'esportazione delle schede, le copie di backup e il loro ripristino.</p>
)";

// The raw string ends at the first closing parenthesis followed directly by a double quote, so
// that pair must not occur inside the text; single quotes and apostrophes need no escape. Accented
// letters and Italian quotation marks are written as HTML entities, which setHtml resolves later.
// The release number in the heading is typed in by hand, as it is in the guide, and does not come
// from store::VersionText, so a new release means editing both texts.
const char* const UpdateNotes = R"(
<h1>Novit&agrave; della versione 13.1.1</h1>
<p><i>Brivola per Windows - Cartalume</i></p>
<ul>
<li>Il programma funziona sui desktop Linux e legge la cartella dati delle versioni precedenti senza
conversioni: schedari, schede, impostazioni, prospetti e modelli conservano il loro formato.</li>
<li>Le cartelle dei dati si scelgono con la variabile BRIVOLA_ROOT; le lettere di unit&agrave; dei percorsi
memorizzati (immagini, sfondi) si traducono in cartelle con BRIVOLA_DRIVES.</li>
<li>Senza una stampante le stampe diventano file PDF, aperti nel visualizzatore del desktop; una serie di
lettere finisce in un solo file.</li>
<li>La data di lavoro non cambia pi&ugrave; l'orologio del computer: vale solo per il programma e fino alla sua
chiusura.</li>
<li>La tabella degli utenti viene scritta per intero o non viene toccata: un errore di scrittura o di
cancellazione viene segnalato e la tabella precedente resta valida.</li>
<li>Le password che il sistema di protezione non pu&ograve; memorizzare (troppo lunghe, o con una lettera
accentata troppo avanti) vengono rifiutate con un messaggio invece di essere registrate in modo errato; la
casella della password di accesso non mostra nulla di quanto scritto e non lo lascia copiare.</li>
<li>Il notiziario si scarica dal server indicato in BRIVOLA_BULLETIN_URL, con un tempo massimo di attesa;
un notiziario scaricato male non sostituisce quello buono.</li>
<li>L'aggiornamento del programma di assistenza sostituisce quello installato solo a copia riuscita.</li>
<li>Questa guida e queste note sono installate nella cartella dei dati al primo avvio.</li>
</ul>
)";

}  // namespace

// There is no error case: 2 gives the update notes, and every other number, such as 0 or 7, gives
// the guide. The result is HTML source, not plain text, so it has to go through something that
// reads HTML, as writeHelpDocument does with setHtml.
QString helpDocumentText(int tipo) { return QString::fromUtf8(tipo == 2 ? UpdateNotes : Guide); }

// Builds one document and stores it under path, without asking whether a file is already there;
// that question belongs to installHelpDocuments, and a direct call replaces what it finds. True
// means that opening, writing and committing the file all succeeded. The layout needs fonts, so
// the application object (QGuiApplication or QApplication) must exist before this is called.
bool writeHelpDocument(int tipo, const QString& path)
{
    // Made in memory, then written whole beside the data folder's file and renamed over it.
    QBuffer file;
    // The PDF writer expects a device that is already open, so this comes before the writer is
    // made. The buffer keeps the bytes in an array of its own, which data() hands over at the end.
    // It is declared outside the block because the writer holds only a pointer to it and must not
    // outlive it.
    file.open(QIODevice::WriteOnly);
    {
        // The writer lives only inside this block. When the block ends, the document and the
        // writer are gone and nothing can add to the buffer any more, so the bytes taken below are
        // the finished PDF. Moving the file steps into the block would give up that guarantee.
        QPdfWriter writer(&file);
        // The title goes into the properties of the PDF, where viewers can show it as the window
        // caption; it is not printed on the pages, whose headings come from the HTML. It is a
        // plain string and not HTML, so the accented letter stands as itself and an entity would
        // appear literally.
        writer.setTitle(tipo == 2 ? QStringLiteral("Novità della versione") : QStringLiteral("Guida in linea"));
        writer.setCreator(store::VersionText);
        // The margins are zero because QTextDocument::print puts a margin of its own, 2 cm by
        // default, around a document that has no page size set. A margin given here would come on
        // top of that and narrow the text further.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // The resolution must be set before printing, since the layout is computed in these units.
        // At 300 dots per inch an A4 page is about 2480 by 3508 units, and the 10.5 point font is
        // 10.5 / 72 * 300 = 43.75 units high. Sizes in points keep their physical size if this
        // number changes; only the fineness of placement differs.
        writer.setResolution(300);
        QTextDocument document;
        // Where Arial is not installed, Qt substitutes another family, so line breaks and the
        // number of pages can differ from one computer to the next. Nothing here depends on a
        // fixed page count.
        QFont font(QStringLiteral("Arial"));
        // The floating-point setter is needed for the half point, as setPointSize takes whole
        // numbers only.
        font.setPointSizeF(10.5);
        // This is the base for text that names no font in the HTML. Headings are scaled from it,
        // so changing the size above changes the whole document in proportion.
        document.setDefaultFont(font);
        // Qt reads a subset of HTML here, not everything a browser knows, so new markup in the two
        // texts has to stay within the tags that Qt's rich text supports.
        document.setHtml(helpDocumentText(tipo));
        // As the document has no page size, print works on a temporary copy, breaks it into pages
        // that fit the writer and puts the page number at the bottom of each one. The painter it
        // uses begins and ends inside the call, which also completes the PDF in the buffer.
        document.print(&writer);
    }
    platform::WholeFile whole(path);
    // The order matters and && keeps it: a failed open skips the write, and a failed write skips
    // the commit, so incomplete data is never committed over an existing document. The result is
    // false as soon as one step fails.
    return whole.open() && whole.write(file.data()) && whole.commit();
}

// Supplies whichever of the two documents is missing and can be repeated at every start. If the
// guide cannot be written but the notes can, the result is false, and the next call tries only the
// guide again. Only existence is tested, not content: a changed text in this program does not
// reach a data folder that already has the file, until that file is removed.
bool installHelpDocuments()
{
    // Starts as true so that a run with nothing to write counts as success; after one failure it
    // stays false.
    bool all = true;
    for (int tipo : {1, 2}) {
        // The file name follows the same rule as the text and the title, with 2 for the update
        // notes. The three choices have to agree, or one document would be stored under the
        // other's name.
        const QString path = platform::Paths::dataFile(tipo == 2 ? UpdateNotesDocument : GuideDocument);
        // A file that is present is left alone and does not affect the result. In the assignment
        // the call stands before "&& all" on purpose: with the operands the other way round, a
        // failure with the guide would make && skip the call for the notes, and they would not be
        // written in that run.
        if (!QFileInfo::exists(path))
            all = writeHelpDocument(tipo, path) && all;
    }
    return all;
}

}  // namespace shell

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AppException</name>
    <message>
        <source>Dieser Datensatz ist schon vorhanden !</source>
        <translation>This record exists already !</translation>
    </message>
    <message>
        <source>Fehler ...</source>
        <translation>Error ...</translation>
    </message>
</context>
<context>
    <name>OpenEdit</name>
    <message>
        <source>Ihre Änderungen an der Notiz „%1“ sind nicht gespeichert.</source>
        <translation>Your changes to the note “%1” are not saved.</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Verwerfen</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TTopikListe</name>
    <message>
        <source>Privat</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>Offentlich</source>
        <translation>Public</translation>
    </message>
</context>
<context>
    <name>TZettlixForm</name>
    <message>
        <source>Ihr Text ist in der Zwischenablage.</source>
        <translation>Your text is on the clipboard.</translation>
    </message>
</context>
<context>
    <name>TopicMarks</name>
    <message>
        <source>neu</source>
        <translation>new</translation>
    </message>
    <message>
        <source>geändert</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>gelöscht</source>
        <translation>deleted</translation>
    </message>
    <message>
        <source>wiederhergestellt</source>
        <translation>restored</translation>
    </message>
    <message>
        <source>%1 von %2 am %3</source>
        <translation>%1 by %2 on %3</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>zettlix::BinSpokenModel</name>
    <message>
        <source>ja</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>no</translation>
    </message>
    <message>
        <source>leer</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>Text, zu lesen in der gewählten Zeile</source>
        <translation>text, read out on the chosen row</translation>
    </message>
</context>
<context>
    <name>zettlix::TAboutBox</name>
    <message>
        <source>Info</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Die Zettlix-Entwickler</source>
        <translation>The Zettlix developers</translation>
    </message>
    <message>
        <source>Freie Software unter der MIT-Lizenz</source>
        <translation>Free software under the MIT licence</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zettlix::TEingabeForm</name>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Notiz-Kopf</source>
        <translation>Note header</translation>
    </message>
    <message>
        <source>Absender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Datum/Zeit</source>
        <translation>Date/time</translation>
    </message>
    <message>
        <source>Notiz-Eingabe</source>
        <translation>Note entry</translation>
    </message>
    <message>
        <source>Privat</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>Betreff</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Notiz</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>zettlix::TGeloeschtForm</name>
    <message>
        <source>Endgültig gelöschte Notizen</source>
        <translation>Purged notes</translation>
    </message>
    <message>
        <source>Betreff</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Absender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Gelöscht</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>Von</source>
        <translation>By</translation>
    </message>
    <message>
        <source>&amp;Notizen</source>
        <translation>&amp;Notes</translation>
    </message>
    <message>
        <source>&amp;Text</source>
        <translation>&amp;Text</translation>
    </message>
    <message>
        <source>&amp;Zurückholen</source>
        <translation>&amp;Bring back</translation>
    </message>
    <message>
        <source>&amp;Schließen</source>
        <translation>C&amp;lose</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Keine endgültig gelöschte Notiz ist zurückzuholen.</source>
        <translation>There is no purged note to bring back.</translation>
    </message>
</context>
<context>
    <name>zettlix::TNotizDataModule</name>
    <message>
        <source>Man darf diese Datensatz nicht verändern...</source>
        <translation>This record must not be changed...</translation>
    </message>
</context>
<context>
    <name>zettlix::TOptionForm</name>
    <message>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Datenbank</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Änderung in Zettlix</source>
        <translation>Changes in Zettlix</translation>
    </message>
    <message>
        <source>MessageBox anzeigen</source>
        <translation>Show a message box</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Seiten</source>
        <translation>Pages</translation>
    </message>
</context>
<context>
    <name>zettlix::TTaskMainForm</name>
    <message>
        <source>&amp;Über ...</source>
        <translation>&amp;About ...</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Änderungen in Zettlix ... !</source>
        <translation>Changes in Zettlix ... !</translation>
    </message>
    <message>
        <source>Änderungen ...</source>
        <translation>Changes ...</translation>
    </message>
</context>
<context>
    <name>zettlix::TVerlaufForm</name>
    <message>
        <source>Verlauf: %1</source>
        <translation>History: %1</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Von</source>
        <translation>By</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>&amp;Gewählte Fassung</source>
        <translation>&amp;Chosen version</translation>
    </message>
    <message>
        <source>&amp;Unterschied zur jetzigen Fassung</source>
        <translation>&amp;Difference to the current version</translation>
    </message>
    <message>
        <source>&amp;Fassungen</source>
        <translation>&amp;Versions</translation>
    </message>
    <message>
        <source>Diese Fassung &amp;wiederherstellen</source>
        <translation>&amp;Restore this version</translation>
    </message>
    <message>
        <source>&amp;Schließen</source>
        <translation>C&amp;lose</translation>
    </message>
    <message>
        <source>Vorher</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Geändert</source>
        <translation>Changed</translation>
    </message>
    <message>
        <source>Gelöscht</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>Wiederhergestellt</source>
        <translation>Restored</translation>
    </message>
    <message>
        <source>früher</source>
        <translation>earlier</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Von dieser Notiz sind keine Fassungen gespeichert.</source>
        <translation>No versions of this note are kept.</translation>
    </message>
    <message>
        <source>%1, zuletzt gesehen</source>
        <translation>%1, last seen</translation>
    </message>
    <message>
        <source>Der Unterschied wird ermittelt …</source>
        <translation>Working out the difference …</translation>
    </message>
</context>
<context>
    <name>zettlix::TZettlixForm</name>
    <message>
        <source>&amp;Zettlix</source>
        <translation>&amp;Zettlix</translation>
    </message>
    <message>
        <source>&amp;Neu</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Optionen</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Bearbeiten</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Ändern</source>
        <translation>&amp;Change</translation>
    </message>
    <message>
        <source>A&amp;bbrechen</source>
        <translation>C&amp;ancel</translation>
    </message>
    <message>
        <source>&amp;Löschen</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Wiederherstellen</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>&amp;Aktualisieren</source>
        <translation>Re&amp;fresh</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>&amp;Über...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Ändern</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Papierkorb</source>
        <translation>Recycle bin</translation>
    </message>
    <message>
        <source>Zeitmarke</source>
        <translation>Time stamp</translation>
    </message>
    <message>
        <source>Absender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Betref</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Notiz</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Privat</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>1 Notiz von anderen geändert</source>
        <translation>1 note changed by others</translation>
    </message>
    <message>
        <source>%1 Notizen von anderen geändert</source>
        <translation>%1 notes changed by others</translation>
    </message>
    <message>
        <source>Notizen</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>(ohne Betreff)</source>
        <translation>(no subject)</translation>
    </message>
    <message>
        <source>Ihre neue Notiz „%1“ wurde nicht gespeichert, als Zettlix am %2 beendet wurde.</source>
        <translation>Your new note “%1” was not saved when Zettlix ended on %2.</translation>
    </message>
    <message>
        <source>Ihre Änderungen an der Notiz „%1“ wurden nicht gespeichert, als Zettlix am %2 beendet wurde.</source>
        <translation>Your changes to the note “%1” were not saved when Zettlix ended on %2.</translation>
    </message>
    <message>
        <source>&amp;Weiter bearbeiten</source>
        <translation>&amp;Continue editing</translation>
    </message>
    <message>
        <source>&amp;Verwerfen</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>Später</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Die Notiz „%1“ gibt es nicht mehr: Ihr Text wird eine neue Notiz.</source>
        <translation>The note “%1” no longer exists: your text becomes a new note.</translation>
    </message>
    <message>
        <source>Die Notiz „%1“ wurde inzwischen geändert. Ihr Text von damals ist in der Zwischenablage: fügen Sie ein, was davon noch fehlt.</source>
        <translation>The note “%1” has been changed since. Your text of then is on the clipboard: paste what is still missing of it.</translation>
    </message>
    <message>
        <source>&amp;Nächste Änderung</source>
        <translation>&amp;Next change</translation>
    </message>
    <message>
        <source>Seiten</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Keine Notiz ist von anderen geändert.</source>
        <translation>No note was changed by others.</translation>
    </message>
    <message>
        <source>Keine Notiz ist von anderen gelöscht.</source>
        <translation>No note was deleted by others.</translation>
    </message>
    <message>
        <source>&amp;Suchen</source>
        <translation>F&amp;ind</translation>
    </message>
    <message>
        <source>&amp;Rückwärts suchen</source>
        <translation>Find &amp;previous</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Enter und F3: nächste Notiz, Umschalt+F3: vorige, Esc: alle Notizen</source>
        <translation>Enter and F3: next note, Shift+F3: previous, Esc: all notes</translation>
    </message>
    <message>
        <source>Die Suche ging nicht: %1</source>
        <translation>The search failed: %1</translation>
    </message>
    <message>
        <source>Die Notizen werden für die Suche erschlossen ...</source>
        <translation>Indexing the notes for searching ...</translation>
    </message>
    <message>
        <source>Wei&amp;tersuchen</source>
        <translation>Find ne&amp;xt</translation>
    </message>
    <message>
        <source>&amp;Verlauf ...</source>
        <translation>&amp;History ...</translation>
    </message>
    <message>
        <source>Diese Datenbank führt keinen Verlauf der Notizen; zettlix-pg-setup richtet ihn auf dem Server ein.</source>
        <translation>This database keeps no history of the notes; zettlix-pg-setup sets it up on the server.</translation>
    </message>
    <message>
        <source>Die Notiz „%1“ gibt es nicht mehr.</source>
        <translation>The note “%1” no longer exists.</translation>
    </message>
    <message>
        <source>Die Notiz „%1“ wurde inzwischen geändert; nichts wurde überschrieben. Der Verlauf zeigt nun auch die neue Fassung.</source>
        <translation>The note “%1” was changed meanwhile; nothing was overwritten. The history now shows the new version too.</translation>
    </message>
    <message>
        <source>Endgültig &amp;gelöschte ...</source>
        <translation>P&amp;urged notes ...</translation>
    </message>
    <message>
        <source>Die Notiz „%1“ ist nicht mehr endgültig gelöscht: sie ist schon zurückgeholt, oder eine andere Notiz trägt ihren Schlüssel.</source>
        <translation>The note “%1” is no longer purged: it was brought back already, or another note holds its key.</translation>
    </message>
</context>
<context>
    <name>zettlix::TopicsItemDelegate</name>
    <message>
        <source>Neuer Name für „%1“</source>
        <translation>New name for “%1”</translation>
    </message>
    <message>
        <source>Enter übernimmt, Esc bricht ab</source>
        <translation>Enter accepts, Esc cancels</translation>
    </message>
</context>
<context>
    <name>zettlix::TopicsModel</name>
    <message>
        <source>Notizen</source>
        <translation>Notes</translation>
    </message>
</context>
<context>
    <name>zettlix::TreeSearch</name>
    <message>
        <source>Keine Treffer</source>
        <translation>No matches</translation>
    </message>
    <message numerus="yes">
        <source>%n Treffer</source>
        <translation>
            <numerusform>%n match</numerusform>
            <numerusform>%n matches</numerusform>
        </translation>
    </message>
    <message>
        <source>Ab 3 Zeichen wird gesucht</source>
        <translation>The search starts at 3 characters</translation>
    </message>
    <message>
        <source>Mehr als %1 Treffer, die ersten gezeigt</source>
        <translation>More than %1 matches, the first ones shown</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AppAppearance</name>
    <message>
        <source>Follow the system</source>
        <translation>Wie das System</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
</context>
<context>
    <name>AppLanguage</name>
    <message>
        <source>The language you chose applies when Brumlet is opened again.</source>
        <translation>Die gewählte Sprache gilt, sobald Brumlet wieder geöffnet wird.</translation>
    </message>
    <message>
        <source>Brumlet could not be restarted.</source>
        <translation>Brumlet konnte nicht neu gestartet werden.</translation>
    </message>
</context>
<context>
    <name>BmClient</name>
    <message>
        <source>bm exited with status %1.</source>
        <translation>bm wurde mit Status %1 beendet.</translation>
    </message>
    <message>
        <source>Unexpected output from bm: %1</source>
        <translation>Unerwartete Ausgabe von bm: %1</translation>
    </message>
    <message>
        <source>The bm command-line tool was not found.</source>
        <translation>Das Befehlszeilenwerkzeug bm wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The app was moved or deleted while running. Open Brumlet again.</source>
        <translation>Die Anwendung wurde während der Ausführung verschoben oder gelöscht. Öffnen Sie Brumlet erneut.</translation>
    </message>
    <message>
        <source>bm did not respond in time.</source>
        <translation>bm hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>Brumlet could not run bm: the system is short of threads or memory.</source>
        <translation>Brumlet konnte bm nicht ausführen: Dem System fehlen Threads oder Speicher.</translation>
    </message>
    <message>
        <source>Brumlet could not follow the bm it started (%1), so it ended it.</source>
        <translation>Brumlet konnte das gestartete bm nicht verfolgen (%1) und hat es deshalb beendet.</translation>
    </message>
    <message>
        <source>Run it in a terminal</source>
        <translation>In einem Terminal ausführen</translation>
    </message>
</context>
<context>
    <name>BrumletBar::AppDelegate</name>
    <message>
        <source>Brumlet: the bm tool is missing from this app</source>
        <translation>Brumlet: Das Werkzeug bm fehlt in dieser Anwendung</translation>
    </message>
    <message>
        <source>Brumlet: no tray on this desktop, so Brumlet shows as a floating bubble</source>
        <translation>Brumlet: Diese Arbeitsumgebung hat keinen Infobereich, daher erscheint Brumlet als schwebende Blase</translation>
    </message>
    <message>
        <source>Brumlet: global shortcuts are not available on this desktop</source>
        <translation>Brumlet: Globale Tastenkürzel sind in dieser Arbeitsumgebung nicht verfügbar</translation>
    </message>
    <message>
        <source>%1 is used by another app — change it in Brumlet Settings</source>
        <translation>%1 wird von einer anderen Anwendung verwendet – ändern Sie es in den Brumlet-Einstellungen</translation>
    </message>
    <message>
        <source>the recorder is behind: the newest command is not stored yet (try again in a moment)</source>
        <translation>Die Aufzeichnung hängt hinterher: Der neueste Befehl ist noch nicht gespeichert (versuchen Sie es gleich noch einmal)</translation>
    </message>
    <message>
        <source>Forget this command?</source>
        <translation>Diesen Befehl vergessen?</translation>
    </message>
    <message>
        <source>Its command line and output are deleted from Brumlet for good.</source>
        <translation>Seine Befehlszeile und Ausgabe werden endgültig aus Brumlet gelöscht.</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>Vergessen</translation>
    </message>
    <message>
        <source>Forgot the command</source>
        <translation>Befehl vergessen</translation>
    </message>
</context>
<context>
    <name>BrumletBar::CommandRow</name>
    <message>
        <source>running for </source>
        <translation>läuft seit </translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgePeekFace</name>
    <message>
        <source>No commands yet</source>
        <translation>Noch keine Befehle</translation>
    </message>
    <message>
        <source>Copy latest</source>
        <translation>Neueste kopieren</translation>
    </message>
    <message>
        <source>Click for all terminals</source>
        <translation>Klick für alle</translation>
    </message>
    <message>
        <source>running · %1</source>
        <translation>läuft · %1</translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgeTabFace</name>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgeToastFace</name>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
</context>
<context>
    <name>BrumletBar::IslandBody</name>
    <message>
        <source>Search every terminal</source>
        <translation>Alle Terminals durchsuchen</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Copy terminal</source>
        <translation>Terminal kopieren</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>%n kopieren</numerusform>
            <numerusform>%n kopieren</numerusform>
        </translation>
    </message>
    <message>
        <source>Forget Latest Command…</source>
        <translation>Neuesten Befehl vergessen…</translation>
    </message>
    <message>
        <source>Set Up Terminal…</source>
        <translation>Terminal einrichten…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Brumlet beenden</translation>
    </message>
</context>
<context>
    <name>BrumletBar::IslandView</name>
    <message>
        <source>not up to date</source>
        <translation>nicht aktuell</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
</context>
<context>
    <name>BrumletBar::ModeChip</name>
    <message>
        <source>Output mode (%1 cycles): smart, full, errors only</source>
        <translation>Ausgabemodus (%1 wechselt): smart, vollständig, nur Fehler</translation>
    </message>
</context>
<context>
    <name>BrumletBar::Notifier</name>
    <message>
        <source>Finished</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy Full</source>
        <translation>Vollständig kopieren</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerController</name>
    <message>
        <source>Brumlet picker</source>
        <translation>Brumlet-Auswahl</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerModel</name>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerView</name>
    <message>
        <source>Copy terminal</source>
        <translation>Terminal kopieren</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Markieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Search commands</source>
        <translation>Befehle durchsuchen</translation>
    </message>
    <message>
        <source>Search every terminal</source>
        <translation>Alle Terminals durchsuchen</translation>
    </message>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>%n kopieren</numerusform>
            <numerusform>%n kopieren</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::StatusItemController</name>
    <message>
        <source>Copy Latest Output</source>
        <translation>Neueste Ausgabe kopieren</translation>
    </message>
    <message>
        <source>Pick a Command…</source>
        <translation>Befehl auswählen…</translation>
    </message>
    <message>
        <source>Running — copy output so far</source>
        <translation>Läuft – bisherige Ausgabe kopieren</translation>
    </message>
    <message>
        <source>running · %1</source>
        <translation>läuft · %1</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Zuletzt</translation>
    </message>
    <message>
        <source>Forget Latest Command…</source>
        <translation>Neuesten Befehl vergessen…</translation>
    </message>
    <message>
        <source>Set Up Terminal…</source>
        <translation>Terminal einrichten…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Brumlet beenden</translation>
    </message>
</context>
<context>
    <name>BrumletBar::TerminalCardView</name>
    <message>
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message numerus="yes">
        <source>%n more…</source>
        <translation>
            <numerusform>%n weiterer…</numerusform>
            <numerusform>%n weitere…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::AboutPage</name>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
    <message>
        <source>Copy the last command&apos;s output, cleaned up for an LLM, without leaving the keyboard.</source>
        <translation>Kopiert die Ausgabe des letzten Befehls, aufbereitet für ein LLM, ohne die Hand von der Tastatur zu nehmen.</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>Dokumentation</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>License Agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Neuigkeiten</translation>
    </message>
    <message>
        <source>Report a problem</source>
        <translation>Problem melden</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Exporting diagnostics</source>
        <translation>Diagnosedaten werden exportiert</translation>
    </message>
    <message>
        <source>Export diagnostics</source>
        <translation>Diagnosedaten exportieren</translation>
    </message>
    <message>
        <source>A zip to attach to a bug report: versions, settings, setup checks, how many terminals, Brumlet&apos;s own log and recent crash reports. Your home folder, user name and computer name are taken out, and nothing about your commands or their output is in it.</source>
        <translation>Ein ZIP-Archiv für einen Fehlerbericht: Versionen, Einstellungen, Einrichtungsprüfungen, die Zahl der Terminals, Brumlets eigenes Protokoll und aktuelle Absturzberichte. Persönlicher Ordner, Benutzername und Rechnername werden entfernt, und nichts über Ihre Befehle oder deren Ausgabe ist darin enthalten.</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Acknowledgements…</source>
        <translation>Danksagungen…</translation>
    </message>
    <message>
        <source>Open-source software in Brumlet</source>
        <translation>Open-Source-Software in Brumlet</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Command-line tool</source>
        <translation>Befehlszeilenwerkzeug</translation>
    </message>
    <message>
        <source>Saved %1. Attach it to your report.</source>
        <translation>%1 gespeichert. Hängen Sie die Datei an Ihren Bericht an.</translation>
    </message>
    <message>
        <source>Could not export: %1</source>
        <translation>Export fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>No file manager could show %1.</source>
        <translation>Kein Dateimanager konnte %1 zeigen.</translation>
    </message>
    <message>
        <source>Saved %1 in %2; no file manager could show it. Attach it to your report.</source>
        <translation>%1 in %2 gespeichert; kein Dateimanager konnte es zeigen. Hängen Sie die Datei an Ihren Bericht an.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::AgentsPage</name>
    <message>
        <source>Copy Config</source>
        <translation>Konfiguration kopieren</translation>
    </message>
    <message>
        <source>Let coding agents read your terminals</source>
        <translation>Coding-Agenten mitlesen lassen</translation>
    </message>
    <message>
        <source>Through Brumlet&apos;s MCP server: read-only, recognized secrets always redacted.</source>
        <translation>Über Brumlets MCP-Server: nur lesend, erkannte Geheimnisse immer geschwärzt.</translation>
    </message>
    <message>
        <source>What an agent can do</source>
        <translation>Was ein Agent darf</translation>
    </message>
    <message>
        <source>Nothing an agent does can change, delete or run anything in your terminals.</source>
        <translation>Ein Agent kann in Ihren Terminals nichts ändern, löschen oder ausführen.</translation>
    </message>
    <message>
        <source>See your terminals and their recent commands</source>
        <translation>Ihre Terminals und deren letzte Befehle sehen</translation>
    </message>
    <message>
        <source>Read a command&apos;s output, condensed like a copy</source>
        <translation>Die Ausgabe eines Befehls lesen, gekürzt wie beim Kopieren</translation>
    </message>
    <message>
        <source>Follow a dev server or build that is still running</source>
        <translation>Einen laufenden Entwicklungsserver oder Build verfolgen</translation>
    </message>
    <message>
        <source>Wait for a running command to finish</source>
        <translation>Warten, bis ein laufender Befehl endet</translation>
    </message>
    <message>
        <source>Search commands and their output</source>
        <translation>Befehle und ihre Ausgabe durchsuchen</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary copy whose path changes at every launch: quit it, install it, open it again, then copy the config.</source>
        <translation>Brumlet läuft aus einer temporären Kopie, deren Pfad sich bei jedem Start ändert: Beenden Sie Brumlet, installieren Sie es, öffnen Sie es erneut und kopieren Sie dann die Konfiguration.</translation>
    </message>
    <message>
        <source>Couldn&apos;t get the config: %1</source>
        <translation>Konfiguration nicht erhalten: %1</translation>
    </message>
    <message>
        <source>Copied. Run it in a terminal.</source>
        <translation>Kopiert. Führen Sie es in einem Terminal aus.</translation>
    </message>
    <message>
        <source>Copied. Add it to %1 (merge with servers already there).</source>
        <translation>Kopiert. Fügen Sie es in %1 ein (mit den dort vorhandenen Servern zusammenführen).</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::ExtraTerminalsView</name>
    <message>
        <source>Add a running app…</source>
        <translation>Anwendung hinzufügen…</translation>
    </message>
    <message>
        <source>Also record these apps</source>
        <translation>Auch diese Anwendungen aufzeichnen</translation>
    </message>
    <message>
        <source>A terminal Brumlet doesn&apos;t know: pick it here and open a new tab in it. Shells it starts are then recorded like any other terminal.</source>
        <translation>Ein Terminal, das Brumlet nicht kennt: Wählen Sie es hier aus und öffnen Sie darin einen neuen Reiter. Die Shells, die es startet, werden dann wie in jedem anderen Terminal aufgezeichnet.</translation>
    </message>
    <message>
        <source>Brumlet can&apos;t see other apps&apos; windows on this desktop</source>
        <translation>Brumlet kann in dieser Arbeitsumgebung die Fenster anderer Anwendungen nicht sehen</translation>
    </message>
    <message>
        <source>No other running app with windows</source>
        <translation>Keine andere laufende Anwendung mit Fenstern</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::GeneralPage</name>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>Sprache der Anwendung</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>Changing the language restarts Brumlet.</source>
        <translation>Beim Wechsel der Sprache startet Brumlet neu.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Notify when a long command finishes</source>
        <translation>Benachrichtigen, wenn ein langer Befehl endet</translation>
    </message>
    <message>
        <source>Only while another app is in front; the notification&apos;s Copy button copies without opening anything.</source>
        <translation>Nur während eine andere Anwendung im Vordergrund ist; die Schaltfläche „Kopieren“ der Benachrichtigung kopiert, ohne etwas zu öffnen.</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Only for commands longer than %1 s</source>
        <translation>Nur für Befehle, die länger als %1 s dauern</translation>
    </message>
    <message>
        <source>Couldn&apos;t change login item: %1</source>
        <translation>Start bei der Anmeldung nicht geändert: %1</translation>
    </message>
    <message>
        <source>Start Brumlet when you log in, so the shortcuts always work.</source>
        <translation>Brumlet bei der Anmeldung starten, damit die Tastenkürzel immer funktionieren.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::GuidePage</name>
    <message>
        <source>How it works</source>
        <translation>So funktioniert es</translation>
    </message>
    <message>
        <source>`bm` itself, and a `clear` or `cd` that worked, don&apos;t count as the latest command. A full-screen program (`vim`, `less`, `htop`) gives the last screen it showed.</source>
        <translation>`bm` selbst und ein erfolgreiches `clear` oder `cd` zählen nicht als neuester Befehl. Ein Vollbildprogramm (`vim`, `less`, `htop`) liefert den letzten Bildschirm, den es zeigte.</translation>
    </message>
    <message>
        <source>Use your terminals as usual</source>
        <translation>Terminals wie gewohnt benutzen</translation>
    </message>
    <message>
        <source>Terminals opened after setup are recorded: each command, its output and how it ended. There is nothing to start.</source>
        <translation>Terminals, die nach der Einrichtung geöffnet werden, werden aufgezeichnet: jeder Befehl, seine Ausgabe und wie er endete. Sie müssen nichts starten.</translation>
    </message>
    <message>
        <source>Copy from any app</source>
        <translation>Aus jeder Anwendung kopieren</translation>
    </message>
    <message>
        <source>The latest output of the terminal in front, or of the newest command anywhere when another app is in front. Long output keeps its start, its errors and its end; recognized secrets are redacted.</source>
        <translation>Die neueste Ausgabe des Terminals im Vordergrund oder, wenn eine andere Anwendung vorne ist, des neuesten Befehls überhaupt. Bei langer Ausgabe bleiben Anfang, Fehler und Ende erhalten; erkannte Geheimnisse werden geschwärzt.</translation>
    </message>
    <message>
        <source>Paste it</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Brumlet never takes the focus: the chat, issue or agent you were typing in still has it.</source>
        <translation>Brumlet nimmt nie den Fokus: Der Chat, das Ticket oder der Agent, in dem Sie geschrieben haben, behält ihn.</translation>
    </message>
    <message>
        <source>Pick an older one</source>
        <translation>Einen älteren auswählen</translation>
    </message>
    <message>
        <source>Every terminal as a card with its recent commands: a number key copies a terminal&apos;s latest output, the arrow keys pick a command, typing searches them all.</source>
        <translation>Jedes Terminal als Karte mit seinen letzten Befehlen: Eine Zifferntaste kopiert die neueste Ausgabe eines Terminals, die Pfeiltasten wählen einen Befehl, Tippen durchsucht alle.</translation>
    </message>
    <message>
        <source>Anywhere</source>
        <translation>Überall</translation>
    </message>
    <message>
        <source>Change them on the Shortcuts page.</source>
        <translation>Ändern Sie sie auf der Seite „Tastenkürzel“.</translation>
    </message>
    <message>
        <source>Copy latest output</source>
        <translation>Neueste Ausgabe kopieren</translation>
    </message>
    <message>
        <source>From the terminal in front, or the newest command anywhere.</source>
        <translation>Aus dem Terminal im Vordergrund oder vom neuesten Befehl überhaupt.</translation>
    </message>
    <message>
        <source>Pick a command</source>
        <translation>Befehl auswählen</translation>
    </message>
    <message>
        <source>Opens the island or the panel with every terminal.</source>
        <translation>Öffnet die Insel oder das Feld mit allen Terminals.</translation>
    </message>
    <message>
        <source>With the terminals open</source>
        <translation>Bei geöffneten Terminals</translation>
    </message>
    <message>
        <source>Search every terminal</source>
        <translation>Alle Terminals durchsuchen</translation>
    </message>
    <message>
        <source>Number keys copy only while nothing is typed.</source>
        <translation>Zifferntasten kopieren nur, solange nichts eingetippt ist.</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>Klick</translation>
    </message>
    <message>
        <source>Select a command</source>
        <translation>Befehl auswählen</translation>
    </message>
    <message>
        <source>Double-click</source>
        <translation>Doppelklick</translation>
    </message>
    <message>
        <source>Copy that command</source>
        <translation>Diesen Befehl kopieren</translation>
    </message>
    <message>
        <source>Mark it, to copy several together</source>
        <translation>Markieren, um mehrere zusammen zu kopieren</translation>
    </message>
    <message>
        <source>At the shell prompt</source>
        <translation>An der Shell-Eingabeaufforderung</translation>
    </message>
    <message>
        <source>Ctrl+G is the key unless you picked another one when `bm setup` asked; `bm setup --saved-key` changes it. `bash` 3.2 can&apos;t change the command line: there Ctrl+G copies the command instead.</source>
        <translation>Die Taste ist Ctrl+G, sofern Sie bei der Frage von `bm setup` keine andere gewählt haben; `bm setup --saved-key` ändert sie. `bash` 3.2 kann die Befehlszeile nicht ändern: Dort kopiert Ctrl+G stattdessen den Befehl.</translation>
    </message>
    <message>
        <source>Find a saved command</source>
        <translation>Gespeicherten Befehl finden</translation>
    </message>
    <message>
        <source>Type words from its note or its text: it is put on the command line, not run.</source>
        <translation>Tippen Sie Wörter aus seiner Notiz oder seinem Text: Er wird in die Befehlszeile gesetzt, nicht ausgeführt.</translation>
    </message>
    <message>
        <source>Move in the list</source>
        <translation>In der Liste bewegen</translation>
    </message>
    <message>
        <source>Ctrl+P and Ctrl+N work too.</source>
        <translation>Ctrl+P und Ctrl+N gehen auch.</translation>
    </message>
    <message>
        <source>Put it on the command line</source>
        <translation>In die Befehlszeile setzen</translation>
    </message>
    <message>
        <source>Clear what you typed</source>
        <translation>Eingabe löschen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Complete a `bm` command or option</source>
        <translation>Einen `bm`-Befehl oder eine Option vervollständigen</translation>
    </message>
    <message>
        <source>In this window</source>
        <translation>In diesem Fenster</translation>
    </message>
    <message>
        <source>Go to a settings page</source>
        <translation>Zu einer Einstellungsseite wechseln</translation>
    </message>
    <message>
        <source>Previous or next page</source>
        <translation>Vorherige oder nächste Seite</translation>
    </message>
    <message>
        <source>While the sidebar has the focus.</source>
        <translation>Während die Seitenleiste den Fokus hat.</translation>
    </message>
    <message>
        <source>bm commands</source>
        <translation>bm-Befehle</translation>
    </message>
    <message>
        <source>Type them in any recorded terminal. `bm --help` lists every option.</source>
        <translation>Geben Sie sie in einem beliebigen aufgezeichneten Terminal ein. `bm --help` listet alle Optionen auf.</translation>
    </message>
    <message>
        <source>Copy the previous command from this terminal, with its output</source>
        <translation>Den vorigen Befehl dieses Terminals mit seiner Ausgabe kopieren</translation>
    </message>
    <message>
        <source>The one before that</source>
        <translation>Den davor</translation>
    </message>
    <message>
        <source>The last three in one paste, oldest first</source>
        <translation>Die letzten drei in einem Stück, ältester zuerst</translation>
    </message>
    <message>
        <source>The newest command from any terminal</source>
        <translation>Den neuesten Befehl aus allen Terminals</translation>
    </message>
    <message>
        <source>The output so far of a command still running in another terminal: a dev server, a long build</source>
        <translation>Die bisherige Ausgabe eines Befehls, der in einem anderen Terminal noch läuft: ein Entwicklungsserver, ein langer Build</translation>
    </message>
    <message>
        <source>Everything, or only the context around errors; smart is the default</source>
        <translation>Alles oder nur der Kontext um Fehler herum; „smart“ ist die Voreinstellung</translation>
    </message>
    <message>
        <source>Print it instead of copying</source>
        <translation>Ausgeben statt kopieren</translation>
    </message>
    <message>
        <source>Recent commands with their ids; `bm --id 42` copies that one</source>
        <translation>Letzte Befehle mit ihren IDs; `bm --id 42` kopiert diesen</translation>
    </message>
    <message>
        <source>Find a command by its text, or by its output among the last 200</source>
        <translation>Einen Befehl über seinen Text finden, oder über seine Ausgabe unter den letzten 200</translation>
    </message>
    <message>
        <source>Wait for a running command to finish, then print it</source>
        <translation>Warten, bis ein laufender Befehl endet, und ihn dann ausgeben</translation>
    </message>
    <message>
        <source>Stop recording, in every terminal or with `--here` only this one; `bm resume` starts again</source>
        <translation>Aufzeichnung anhalten, in allen Terminals oder mit `--here` nur in diesem; `bm resume` setzt sie fort</translation>
    </message>
    <message>
        <source>Delete the previous command for good, say after a secret was printed; `--all` deletes everything</source>
        <translation>Den vorigen Befehl endgültig löschen, etwa nachdem ein Geheimnis ausgegeben wurde; `--all` löscht alles</translation>
    </message>
    <message>
        <source>Check the setup, from the rc file to recorded output</source>
        <translation>Die Einrichtung prüfen, von der rc-Datei bis zur aufgezeichneten Ausgabe</translation>
    </message>
    <message>
        <source>Saved commands</source>
        <translation>Gespeicherte Befehle</translation>
    </message>
    <message>
        <source>Saving the same command again updates its note. Commands saved in the repository you are in are listed first.</source>
        <translation>Wird derselbe Befehl erneut gespeichert, wird seine Notiz aktualisiert. Befehle, die im aktuellen Repository gespeichert wurden, stehen oben.</translation>
    </message>
    <message>
        <source>Keep the command you just ran, with a note to find it by; `-2` or `--id 42` for an older one</source>
        <translation>Den gerade ausgeführten Befehl mit einer Notiz aufbewahren, über die Sie ihn finden; `-2` oder `--id 42` für einen älteren</translation>
    </message>
    <message>
        <source>Keep one you haven&apos;t run</source>
        <translation>Einen noch nicht ausgeführten aufbewahren</translation>
    </message>
    <message>
        <source>Find one and put it on the command line</source>
        <translation>Einen finden und in die Befehlszeile setzen</translation>
    </message>
    <message>
        <source>At any prompt. Nothing runs by itself: edit it, or press Return yourself.</source>
        <translation>An jeder Eingabeaufforderung. Nichts läuft von selbst: Bearbeiten Sie ihn oder drücken Sie selbst Return.</translation>
    </message>
    <message>
        <source>The same search, but it copies the command</source>
        <translation>Dieselbe Suche, aber sie kopiert den Befehl</translation>
    </message>
    <message>
        <source>All of them; `--edit ID` and `--rm ID` change or delete one</source>
        <translation>Alle; `--edit ID` und `--rm ID` ändern oder löschen einen</translation>
    </message>
    <message>
        <source>Where `saved.toml` is: a plain file you can edit and keep in your dotfiles. Expiring recordings and `bm forget` never touch it.</source>
        <translation>Wo `saved.toml` liegt: eine einfache Datei, die Sie bearbeiten und in Ihren Dotfiles aufbewahren können. Ablaufende Aufzeichnungen und `bm forget` berühren sie nie.</translation>
    </message>
    <message>
        <source>Full documentation</source>
        <translation>Vollständige Dokumentation</translation>
    </message>
    <message>
        <source>This guide on the web, with ssh, configuration and what to do when something is off.</source>
        <translation>Diese Anleitung im Web, mit ssh, Konfiguration und was zu tun ist, wenn etwas nicht stimmt.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::HotKeyRecorder</name>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Include Alt, or Ctrl with Super: Ctrl alone is every app&apos;s own shortcut.</source>
        <translation>Nehmen Sie Alt dazu, oder Ctrl mit Super: Ctrl allein gehört den Tastenkürzeln jeder Anwendung.</translation>
    </message>
    <message>
        <source>Press a shortcut…</source>
        <translation>Tastenkürzel drücken…</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::IslandPage</name>
    <message>
        <source>Light or dark</source>
        <translation>Hell oder dunkel</translation>
    </message>
    <message>
        <source>Settings, the terminals panel and the notices follow the system, or stay light or dark. The island is always dark.</source>
        <translation>Einstellungen, Terminalfeld und Hinweise folgen dem System oder bleiben hell oder dunkel. Die Insel ist immer dunkel.</translation>
    </message>
    <message>
        <source>Name the running command</source>
        <translation>Laufenden Befehl nennen</translation>
    </message>
    <message>
        <source>The bubble widens while a command runs, toward the side it opens from.</source>
        <translation>Die Blase wird breiter, während ein Befehl läuft, zu der Seite hin, zu der sie sich öffnet.</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Drag the bubble anywhere; it snaps to the edges of the screen and opens toward the side with room.</source>
        <translation>Ziehen Sie die Blase an eine beliebige Stelle; sie rastet an den Bildschirmrändern ein und öffnet sich zur Seite mit Platz.</translation>
    </message>
    <message>
        <source>Thin line when idle</source>
        <translation>Dünne Linie im Ruhezustand</translation>
    </message>
    <message>
        <source>Shrinks to a line of light in the status color; it grows back when the mouse reaches it.</source>
        <translation>Schrumpft zu einer leuchtenden Linie in der Statusfarbe und wächst wieder, wenn die Maus sie erreicht.</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Or drag the tab across the screen: it moves to the nearer edge.</source>
        <translation>Oder ziehen Sie den Reiter über den Bildschirm: Er wechselt an den näheren Rand.</translation>
    </message>
    <message>
        <source>Drag the tab up or down the edge; Brumlet remembers where.</source>
        <translation>Ziehen Sie den Reiter am Rand nach oben oder unten; Brumlet merkt sich die Stelle.</translation>
    </message>
    <message>
        <source>Show the latest on hover</source>
        <translation>Neueste beim Überfahren zeigen</translation>
    </message>
    <message>
        <source>Expand on hover</source>
        <translation>Beim Überfahren aufklappen</translation>
    </message>
    <message>
        <source>A click or the pick shortcut opens the terminals.</source>
        <translation>Ein Klick oder das Auswahl-Tastenkürzel öffnet die Terminals.</translation>
    </message>
    <message>
        <source>Otherwise it opens on a click or the pick shortcut.</source>
        <translation>Sonst öffnet es sich per Klick oder mit dem Auswahl-Tastenkürzel.</translation>
    </message>
    <message>
        <source>Hover delay</source>
        <translation>Verzögerung beim Überfahren</translation>
    </message>
    <message>
        <source>Collapse delay</source>
        <translation>Verzögerung beim Zuklappen</translation>
    </message>
    <message>
        <source>How long the panel stays after the mouse leaves it.</source>
        <translation>Wie lange das Feld bleibt, nachdem die Maus es verlassen hat.</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Height, at most</source>
        <translation>Höhe, höchstens</translation>
    </message>
    <message>
        <source>Past this height the terminals scroll inside the panel.</source>
        <translation>Jenseits dieser Höhe scrollen die Terminals im Feld.</translation>
    </message>
    <message>
        <source>Opens in the middle of the screen</source>
        <translation>Öffnet sich in der Bildschirmmitte</translation>
    </message>
    <message>
        <source>Hide from screen recordings and shares</source>
        <translation>Bei Bildschirmaufnahmen und -freigaben verbergen</translation>
    </message>
    <message>
        <source>Linux desktops show every window in screenshots, recordings and shared screens; Brumlet can&apos;t leave its own out.</source>
        <translation>Linux-Arbeitsumgebungen zeigen jedes Fenster in Bildschirmfotos, Aufnahmen und geteilten Bildschirmen; Brumlet kann seine eigenen nicht ausnehmen.</translation>
    </message>
    <message>
        <source>Hide over full-screen videos, slides and games</source>
        <translation>Bei Videos, Präsentationen und Spielen im Vollbild verbergen</translation>
    </message>
    <message>
        <source>Steps aside while a video player, a slide show or a game fills the screen, and is back when it leaves. Full-screen browsers, editors and terminals keep it.</source>
        <translation>Tritt beiseite, solange ein Videoplayer, eine Präsentation oder ein Spiel den Bildschirm füllt, und kommt danach zurück. Browser, Editoren und Terminals im Vollbild behalten es.</translation>
    </message>
    <message>
        <source>With the pick shortcut, or Pick a Command… in the tray menu.</source>
        <translation>Mit dem Auswahl-Tastenkürzel oder über „Befehl auswählen…“ im Menü des Infobereichs.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::OverviewCard</name>
    <message>
        <source>Not updated: %1</source>
        <translation>Nicht aktualisiert: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t read the recordings: %1</source>
        <translation>Aufzeichnungen nicht lesbar: %1</translation>
    </message>
    <message>
        <source>Checking setup…</source>
        <translation>Einrichtung wird geprüft…</translation>
    </message>
    <message>
        <source>until resumed</source>
        <translation>bis zur Fortsetzung</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>Recording paused</source>
        <translation>Aufzeichnung angehalten</translation>
    </message>
    <message>
        <source>Setup needs attention: %1</source>
        <translation>Einrichtung braucht Aufmerksamkeit: %1</translation>
    </message>
    <message>
        <source>Recording, all checks pass</source>
        <translation>Aufzeichnung läuft, alle Prüfungen bestanden</translation>
    </message>
    <message numerus="yes">
        <source>%n running</source>
        <translation>
            <numerusform>%n läuft</numerusform>
            <numerusform>%n laufen</numerusform>
        </translation>
    </message>
    <message>
        <source>Fix Setup…</source>
        <translation>Einrichtung reparieren…</translation>
    </message>
    <message numerus="yes">
        <source>terminals recorded</source>
        <translation>
            <numerusform>Terminal aufgezeichnet</numerusform>
            <numerusform>Terminals aufgezeichnet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>commands today</source>
        <translation>
            <numerusform>Befehl heute</numerusform>
            <numerusform>Befehle heute</numerusform>
        </translation>
    </message>
    <message>
        <source>stored on this computer</source>
        <translation>lokal gespeichert</translation>
    </message>
    <message>
        <source>Recordings need attention: %1</source>
        <translation>Aufzeichnungen brauchen Aufmerksamkeit: %1</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::PanelKeyRows</name>
    <message>
        <source>Copy that terminal&apos;s latest output</source>
        <translation>Neueste Ausgabe dieses Terminals kopieren</translation>
    </message>
    <message>
        <source>Move between commands and terminals</source>
        <translation>Zwischen Befehlen und Terminals wechseln</translation>
    </message>
    <message>
        <source>Copy the selected command</source>
        <translation>Ausgewählten Befehl kopieren</translation>
    </message>
    <message>
        <source>Mark several to copy together</source>
        <translation>Mehrere zum gemeinsamen Kopieren markieren</translation>
    </message>
    <message>
        <source>Smart, full or errors-only output</source>
        <translation>Ausgabe smart, vollständig oder nur Fehler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::RecordingPage</name>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>For 15 minutes</source>
        <translation>Für 15 Minuten</translation>
    </message>
    <message>
        <source>For 1 hour</source>
        <translation>Für 1 Stunde</translation>
    </message>
    <message>
        <source>For 8 hours</source>
        <translation>Für 8 Stunden</translation>
    </message>
    <message>
        <source>Recording every set-up terminal</source>
        <translation>Jedes eingerichtete Terminal wird aufgezeichnet</translation>
    </message>
    <message>
        <source>Pausing stores nothing, not even the command line.</source>
        <translation>Während der Pause wird nichts gespeichert, nicht einmal die Befehlszeile.</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Paused in every terminal</source>
        <translation>In allen Terminals angehalten</translation>
    </message>
    <message>
        <source>until resumed</source>
        <translation>bis zur Fortsetzung</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>Edit Config…</source>
        <translation>Bearbeiten…</translation>
    </message>
    <message>
        <source>Output, ignored commands, your own secret patterns</source>
        <translation>Ausgabe, ignorierte Befehle, eigene Geheimnismuster</translation>
    </message>
    <message>
        <source>A text file; every option is documented in it.</source>
        <translation>Eine Textdatei; jede Option ist darin beschrieben.</translation>
    </message>
    <message>
        <source>What is recorded</source>
        <translation>Was aufgezeichnet wird</translation>
    </message>
    <message>
        <source>Secrets tools are never recorded</source>
        <translation>Werkzeuge für Geheimnisse werden nie aufgezeichnet</translation>
    </message>
    <message>
        <source>op, pass, aws configure, vault read, kubectl get secret and more: only the command line is kept. Commands starting with a space are not kept at all.</source>
        <translation>op, pass, aws configure, vault read, kubectl get secret und mehr: Nur die Befehlszeile wird behalten. Befehle, die mit einem Leerzeichen beginnen, werden gar nicht behalten.</translation>
    </message>
    <message>
        <source>Terminals</source>
        <translation>Terminals</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>200 commands per terminal, 30 days, 500 MB at most; older ones are removed by themselves.</source>
        <translation>Höchstens 200 Befehle pro Terminal, 30 Tage, 500 MB; ältere werden von selbst entfernt.</translation>
    </message>
    <message>
        <source>Erase…</source>
        <translation>Löschen…</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Erase all recordings</source>
        <translation>Alle Aufzeichnungen löschen</translation>
    </message>
    <message>
        <source>Every command and its output. A command line can stay in the database file&apos;s unused space until it is overwritten.</source>
        <translation>Jeden Befehl und seine Ausgabe. Eine Befehlszeile kann im ungenutzten Bereich der Datenbankdatei bleiben, bis sie überschrieben wird.</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>Erase all recordings?</source>
        <translation>Alle Aufzeichnungen löschen?</translation>
    </message>
    <message>
        <source>This can&apos;t be undone. Terminals keep recording new commands.</source>
        <translation>Das kann nicht rückgängig gemacht werden. Terminals zeichnen neue Befehle weiter auf.</translation>
    </message>
    <message>
        <source>Erase All</source>
        <translation>Alle löschen</translation>
    </message>
    <message>
        <source>%1 on this computer</source>
        <translation>%1 auf diesem Rechner</translation>
    </message>
    <message>
        <source>Couldn&apos;t open the config file: %1</source>
        <translation>Konfigurationsdatei nicht geöffnet: %1</translation>
    </message>
    <message>
        <source>%1 did not start.</source>
        <translation>%1 ist nicht gestartet.</translation>
    </message>
    <message>
        <source>no application is set to open it, and no text editor was found.</source>
        <translation>Keine Anwendung ist zum Öffnen eingestellt, und kein Texteditor wurde gefunden.</translation>
    </message>
    <message>
        <source>No file manager could show %1.</source>
        <translation>Kein Dateimanager konnte %1 zeigen.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::ShortcutsPage</name>
    <message>
        <source>Global shortcuts</source>
        <translation>Globale Tastenkürzel</translation>
    </message>
    <message>
        <source>These work in every app and take the shortcut from it: avoid ones your other apps or your desktop use (Ctrl+Alt+T opens a terminal on many desktops, for example).</source>
        <translation>Sie wirken in jeder Anwendung und nehmen ihr das Tastenkürzel weg: Vermeiden Sie solche, die Ihre anderen Anwendungen oder Ihre Arbeitsumgebung nutzen (Ctrl+Alt+T öffnet zum Beispiel in vielen Arbeitsumgebungen ein Terminal).</translation>
    </message>
    <message>
        <source>Copy latest output</source>
        <translation>Neueste Ausgabe kopieren</translation>
    </message>
    <message>
        <source>From the terminal in front, or the newest command anywhere.</source>
        <translation>Aus dem Terminal im Vordergrund oder vom neuesten Befehl überhaupt.</translation>
    </message>
    <message>
        <source>Pick a command</source>
        <translation>Befehl auswählen</translation>
    </message>
    <message>
        <source>Opens the island or the panel with every terminal.</source>
        <translation>Öffnet die Insel oder das Feld mit allen Terminals.</translation>
    </message>
    <message>
        <source>Which terminal the copy shortcut uses</source>
        <translation>Welches Terminal das Kopier-Tastenkürzel nimmt</translation>
    </message>
    <message>
        <source>Copy from the exact window in front</source>
        <translation>Aus genau dem Fenster im Vordergrund kopieren</translation>
    </message>
    <message>
        <source>Tells terminal windows apart when the terminal runs one process per window or tells its shells their window (WINDOWID). Others use the most recently active window.</source>
        <translation>Unterscheidet Terminalfenster, wenn das Terminal einen Prozess pro Fenster startet oder seinen Shells ihr Fenster mitteilt (WINDOWID). Bei anderen gilt das zuletzt aktive Fenster.</translation>
    </message>
    <message>
        <source>In the panel</source>
        <translation>Im Feld</translation>
    </message>
    <message>
        <source>Clicks, keys at the shell prompt and the `bm` commands are on the Guide page.</source>
        <translation>Klicks, Tasten an der Shell-Eingabeaufforderung und die `bm`-Befehle stehen auf der Seite „Anleitung“.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::SidebarIdentity</name>
    <message>
        <source>Recording paused</source>
        <translation>Aufzeichnung angehalten</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Zeichnet auf</translation>
    </message>
    <message numerus="yes">
        <source>Recording %n terminals</source>
        <translation>
            <numerusform>Zeichnet %n Terminal auf</numerusform>
            <numerusform>Zeichnet %n Terminals auf</numerusform>
        </translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Wird geprüft…</translation>
    </message>
    <message>
        <source>Needs attention</source>
        <translation>Braucht Aufmerksamkeit</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::Stepper</name>
    <message>
        <source>Decrease %1</source>
        <translation>%1 verringern</translation>
    </message>
    <message>
        <source>Increase %1</source>
        <translation>%1 erhöhen</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingModel</name>
    <message>
        <source>Couldn&apos;t change login item: </source>
        <translation>Start bei der Anmeldung nicht geändert: </translation>
    </message>
    <message>
        <source>Not recorded: </source>
        <translation>Nicht aufgezeichnet: </translation>
    </message>
    <message>
        <source>. Brumlet doesn&apos;t record Warp, JetBrains IDE terminals or Emacs terminals; use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.</source>
        <translation>. Brumlet zeichnet weder Warp noch die Terminals von JetBrains-IDEs oder Emacs auf; verwenden Sie Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty oder das Terminal von VS Code, Cursor oder Zed.</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Brumlet beenden</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingView</name>
    <message>
        <source>Brumlet records each command&apos;s output in your terminals.</source>
        <translation>Brumlet zeichnet die Ausgabe jedes Befehls in Ihren Terminals auf.</translation>
    </message>
    <message>
        <source>Your recordings stay on this computer and aren&apos;t uploaded. Brumlet doesn&apos;t go online.</source>
        <translation>Ihre Aufzeichnungen bleiben auf diesem Rechner und werden nicht hochgeladen. Brumlet geht nicht online.</translation>
    </message>
    <message>
        <source>Recognized secrets are redacted before anything is copied.</source>
        <translation>Erkannte Geheimnisse werden geschwärzt, bevor etwas kopiert wird.</translation>
    </message>
    <message>
        <source>To do that, Brumlet adds marked blocks to your shell&apos;s startup files, shown below. Your own lines aren&apos;t edited, a backup is made first, and you can remove them any time. ⌃G at the prompt then opens saved commands; you can change or turn off that key.</source>
        <translation>Dazu fügt Brumlet den Startdateien Ihrer Shell markierte Blöcke hinzu, die unten gezeigt werden. Ihre eigenen Zeilen werden nicht bearbeitet, vorher wird eine Sicherung angelegt, und Sie können die Blöcke jederzeit entfernen. ⌃G an der Eingabeaufforderung öffnet dann die gespeicherten Befehle; Sie können diese Taste ändern oder abschalten.</translation>
    </message>
    <message>
        <source>Almost there</source>
        <translation>Fast geschafft</translation>
    </message>
    <message>
        <source>Open a **new terminal tab**, or run `exec zsh` (bash: `exec bash`, fish: `exec fish`) in one that is already open, then run any command and check again. Shells that were already open aren&apos;t recorded until then.</source>
        <translation>Öffnen Sie einen **neuen Terminal-Reiter** oder führen Sie in einem bereits offenen `exec zsh` aus (bash: `exec bash`, fish: `exec fish`), dann einen beliebigen Befehl, und prüfen Sie erneut. Bereits offene Shells werden bis dahin nicht aufgezeichnet.</translation>
    </message>
    <message>
        <source>Open Brumlet at login, so the shortcuts and coding agents keep working after a restart</source>
        <translation>Brumlet bei der Anmeldung öffnen, damit Tastenkürzel und Coding-Agenten nach einem Neustart weiter funktionieren</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Point your shell at this Brumlet</source>
        <translation>Ihre Shell auf dieses Brumlet verweisen lassen</translation>
    </message>
    <message>
        <source>New terminals aren&apos;t recorded: your shell&apos;s startup files run Brumlet from where it was set up, and it can&apos;t run from there any more (the app was moved or deleted, for example). Updating points them at this copy of the app. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Neue Terminals werden nicht aufgezeichnet: Die Startdateien Ihrer Shell rufen Brumlet dort auf, wo es eingerichtet wurde, und von dort kann es nicht mehr laufen (etwa weil die Anwendung verschoben oder gelöscht wurde). Die Aktualisierung lässt sie auf diese Kopie der Anwendung verweisen. Nur Brumlets markierte Blöcke ändern sich, und vorher wird eine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>Update Brumlet&apos;s shell setup</source>
        <translation>Shell-Einrichtung von Brumlet aktualisieren</translation>
    </message>
    <message>
        <source>Your shell&apos;s startup file runs Brumlet&apos;s recorder from wherever PATH finds it, which may be another copy than this app&apos;s (a package&apos;s, an older one) and can&apos;t be checked from here. Updating makes it run this app&apos;s copy, which updates with the app. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Die Startdatei Ihrer Shell ruft Brumlets Aufzeichnung dort auf, wo PATH sie findet; das kann eine andere Kopie als die dieser Anwendung sein (die eines Pakets, eine ältere), was sich von hier aus nicht prüfen lässt. Die Aktualisierung lässt sie die Kopie dieser Anwendung aufrufen, die mit der Anwendung aktualisiert wird. Nur Brumlets markierte Blöcke ändern sich, und vorher wird eine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>This version of Brumlet updates what it added to your shell&apos;s startup files. Updates there carry fixes, for example for other terminals&apos; own shell integration, or for bash in new terminal windows. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Diese Version von Brumlet aktualisiert, was es den Startdateien Ihrer Shell hinzugefügt hat. Diese Aktualisierungen bringen Korrekturen, etwa für die eigene Shell-Integration anderer Terminals oder für bash in neuen Terminalfenstern. Nur Brumlets markierte Blöcke ändern sich, und vorher wird eine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>Copy terminal output without selecting text</source>
        <translation>Terminalausgabe kopieren, ohne Text zu markieren</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Set Up</source>
        <translation>Einrichten</translation>
    </message>
    <message>
        <source>Then press </source>
        <translation>Drücken Sie dann </translation>
    </message>
    <message>
        <source> anywhere to copy the latest output. To change settings later, open Brumlet again from your applications menu.</source>
        <translation> in einer beliebigen Anwendung, um die neueste Ausgabe zu kopieren. Um später Einstellungen zu ändern, öffnen Sie Brumlet erneut über Ihr Anwendungsmenü.</translation>
    </message>
    <message>
        <source>Waiting for the first command in a new tab</source>
        <translation>Warten auf den ersten Befehl in einem neuen Reiter</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingWindow</name>
    <message>
        <source>Set Up Brumlet</source>
        <translation>Brumlet einrichten</translation>
    </message>
</context>
<context>
    <name>BrumletKit::Presentation</name>
    <message>
        <source>binary output, not copied</source>
        <translation>binäre Ausgabe, nicht kopiert</translation>
    </message>
    <message>
        <source>output file damaged</source>
        <translation>Ausgabedatei beschädigt</translation>
    </message>
    <message>
        <source>output not recorded</source>
        <translation>Ausgabe nicht aufgezeichnet</translation>
    </message>
    <message>
        <source>no output</source>
        <translation>keine Ausgabe</translation>
    </message>
    <message numerus="yes">
        <source>%1 lines</source>
        <translation>
            <numerusform>%1 Zeile</numerusform>
            <numerusform>%1 Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 → %2 lines</source>
        <translation>
            <numerusform>%1 → %2 Zeile</numerusform>
            <numerusform>%1 → %2 Zeilen</numerusform>
        </translation>
    </message>
    <message>
        <source>(blank command)</source>
        <translation>(leerer Befehl)</translation>
    </message>
    <message numerus="yes">
        <source>+%n lines</source>
        <translation>
            <numerusform>+%n Zeile</numerusform>
            <numerusform>+%n Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n redacted</source>
        <translation>
            <numerusform>%n geschwärzt</numerusform>
            <numerusform>%n geschwärzt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n commands</source>
        <translation>
            <numerusform>%n Befehl</numerusform>
            <numerusform>%n Befehle</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n fehlgeschlagen</numerusform>
            <numerusform>%n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%ns ago</source>
        <translation>
            <numerusform>vor %n s</numerusform>
            <numerusform>vor %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nm ago</source>
        <translation>
            <numerusform>vor %n min</numerusform>
            <numerusform>vor %n min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nd ago</source>
        <translation>
            <numerusform>vor %n Tag</numerusform>
            <numerusform>vor %n Tagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nh ago</source>
        <translation>
            <numerusform>vor %n h</numerusform>
            <numerusform>vor %n h</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing recorded yet: open a new terminal tab and run a command.</source>
        <translation>Noch nichts aufgezeichnet: Öffnen Sie einen neuen Terminal-Reiter und führen Sie einen Befehl aus.</translation>
    </message>
    <message>
        <source>Brumlet isn&apos;t set up for your shell yet: choose “Set Up Terminal…” from Brumlet&apos;s menu.</source>
        <translation>Brumlet ist für Ihre Shell noch nicht eingerichtet: Wählen Sie „Terminal einrichten…“ im Brumlet-Menü.</translation>
    </message>
    <message>
        <source>Searching older commands…</source>
        <translation>Ältere Befehle werden durchsucht…</translation>
    </message>
    <message>
        <source>No finished commands yet. Run one in a terminal tab.</source>
        <translation>Noch keine beendeten Befehle. Führen Sie einen in einem Terminal-Reiter aus.</translation>
    </message>
    <message>
        <source>No recent command matches “%1”.</source>
        <translation>Kein aktueller Befehl passt zu „%1“.</translation>
    </message>
    <message>
        <source>No output.</source>
        <translation>Keine Ausgabe.</translation>
    </message>
    <message>
        <source>The recorded output can&apos;t be read: its file is missing or damaged.</source>
        <translation>Die aufgezeichnete Ausgabe kann nicht gelesen werden: Ihre Datei fehlt oder ist beschädigt.</translation>
    </message>
    <message>
        <source>Output was not recorded.</source>
        <translation>Die Ausgabe wurde nicht aufgezeichnet.</translation>
    </message>
</context>
<context>
    <name>BrumletKit::TerminalCards</name>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>%1 isn&apos;t recorded: Brumlet doesn&apos;t record Warp, JetBrains IDE terminals or Emacs terminals. Use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.</source>
        <translation>%1 wird nicht aufgezeichnet: Brumlet zeichnet weder Warp noch die Terminals von JetBrains-IDEs oder Emacs auf. Verwenden Sie Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty oder das Terminal von VS Code, Cursor oder Zed.</translation>
    </message>
    <message>
        <source>%1: no command has finished in its recorded windows yet.</source>
        <translation>%1: In seinen aufgezeichneten Fenstern ist noch kein Befehl beendet.</translation>
    </message>
    <message>
        <source>%1: none of its open windows is recorded. A tab opened before Brumlet was set up isn&apos;t: open a new tab, or run `exec $SHELL` in it.</source>
        <translation>%1: Keines seiner offenen Fenster wird aufgezeichnet. Ein Reiter, der vor der Einrichtung von Brumlet geöffnet wurde, wird es nicht: Öffnen Sie einen neuen Reiter oder führen Sie darin `exec $SHELL` aus.</translation>
    </message>
</context>
<context>
    <name>DestructiveAlert</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
</context>
<context>
    <name>DiagnosticsExport</name>
    <message>
        <source>Could not write the zip file.</source>
        <translation>Die ZIP-Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Zip archives (*.zip)</source>
        <translation>ZIP-Archive (*.zip)</translation>
    </message>
</context>
<context>
    <name>EdgeSide</name>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
</context>
<context>
    <name>InstallLocation</name>
    <message>
        <source>This copy of Brumlet is missing its command-line helpers: download it again.</source>
        <translation>Dieser Kopie von Brumlet fehlen ihre Befehlszeilenhelfer: Laden Sie sie erneut herunter.</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary copy: quit it, install it, then open it again. The setup refers to the app&apos;s location.</source>
        <translation>Brumlet läuft aus einer temporären Kopie: Beenden Sie es, installieren Sie es und öffnen Sie es dann erneut. Die Einrichtung verweist auf den Ort der Anwendung.</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary folder, which the system may empty: move it somewhere lasting first. The setup refers to the app&apos;s location.</source>
        <translation>Brumlet läuft aus einem temporären Ordner, den das System leeren kann: Verschieben Sie es zuerst an einen dauerhaften Ort. Die Einrichtung verweist auf den Ort der Anwendung.</translation>
    </message>
</context>
<context>
    <name>IslandPage</name>
    <message>
        <source>Reset Position</source>
        <translation>Position zurücksetzen</translation>
    </message>
    <message>
        <source>Light or dark</source>
        <translation>Hell oder dunkel</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Farbschema</translation>
    </message>
    <message>
        <source>Show Brumlet as</source>
        <translation>Brumlet anzeigen als</translation>
    </message>
    <message>
        <source>Island style</source>
        <translation>Stil der Insel</translation>
    </message>
    <message>
        <source>Bubble</source>
        <translation>Blase</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Side dock</source>
        <translation>Seitendock</translation>
    </message>
    <message>
        <source>Expansion</source>
        <translation>Aufklappen</translation>
    </message>
    <message>
        <source>Panel size</source>
        <translation>Größe des Felds</translation>
    </message>
    <message>
        <source>Terminals panel</source>
        <translation>Terminalfeld</translation>
    </message>
    <message>
        <source>Recording and full screen</source>
        <translation>Aufnahme und Vollbild</translation>
    </message>
</context>
<context>
    <name>IslandStyle</name>
    <message>
        <source>Detailed</source>
        <translation>Ausführlich</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Schlicht</translation>
    </message>
    <message>
        <source>A wider strip that also names the running command.</source>
        <translation>Ein breiterer Streifen, der auch den laufenden Befehl nennt.</translation>
    </message>
    <message>
        <source>A short strip: how many run and how the last command went.</source>
        <translation>Ein kurzer Streifen: wie viele laufen und wie der letzte Befehl ausging.</translation>
    </message>
</context>
<context>
    <name>MenuState</name>
    <message>
        <source>Not up to date: %1</source>
        <translation>Nicht aktuell: %1</translation>
    </message>
    <message>
        <source>Brumlet — 1 command running</source>
        <translation>Brumlet — 1 Befehl läuft</translation>
    </message>
    <message numerus="yes">
        <source>Brumlet — %n commands running</source>
        <translation>
            <numerusform>Brumlet — %n Befehl läuft</numerusform>
            <numerusform>Brumlet — %n Befehle laufen</numerusform>
        </translation>
    </message>
    <message>
        <source>Brumlet — the last command failed</source>
        <translation>Brumlet — der letzte Befehl ist fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>OutputMode</name>
    <message>
        <source>Smart</source>
        <translation>Smart</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Vollständig</translation>
    </message>
    <message>
        <source>Errors only</source>
        <translation>Nur Fehler</translation>
    </message>
</context>
<context>
    <name>OverviewModel</name>
    <message>
        <source>the checks did not run: %1</source>
        <translation>Die Prüfungen liefen nicht: %1</translation>
    </message>
</context>
<context>
    <name>PresentationMode</name>
    <message>
        <source>Dynamic island</source>
        <translation>Dynamische Insel</translation>
    </message>
    <message>
        <source>Floating bubble</source>
        <translation>Schwebende Blase</translation>
    </message>
    <message>
        <source>Side dock</source>
        <translation>Seitendock</translation>
    </message>
    <message>
        <source>A strip at the top of the screen shows what runs and how the last command went; hover or press the pick shortcut to open the terminals.</source>
        <translation>Ein Streifen oben am Bildschirm zeigt, was läuft und wie der letzte Befehl ausging; überfahren Sie ihn oder drücken Sie das Auswahl-Tastenkürzel, um die Terminals zu öffnen.</translation>
    </message>
    <message>
        <source>A small bubble above every app. Drag it anywhere; hover or click it to open the terminals.</source>
        <translation>Eine kleine Blase über allen Anwendungen. Ziehen Sie sie an eine beliebige Stelle; überfahren oder klicken Sie sie, um die Terminals zu öffnen.</translation>
    </message>
    <message>
        <source>A small tab on the left or right edge of the screen, out of the way of what you read. Hover to see the latest commands; click to open the terminals.</source>
        <translation>Ein kleiner Reiter am linken oder rechten Bildschirmrand, abseits von dem, was Sie lesen. Überfahren zeigt die neuesten Befehle; ein Klick öffnet die Terminals.</translation>
    </message>
    <message>
        <source>Tray only</source>
        <translation>Nur Symbol</translation>
    </message>
    <message>
        <source>Only the tray icon and its menu; the pick shortcut opens the terminals in the middle of the screen.</source>
        <translation>Nur das Symbol im Infobereich und sein Menü; das Auswahl-Tastenkürzel öffnet die Terminals in der Bildschirmmitte.</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Brumlet at a glance, and how it starts.</source>
        <translation>Brumlet auf einen Blick, und wie es startet.</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>At the top of the screen, floating anywhere, on the side of the screen, or in the tray.</source>
        <translation>Oben am Bildschirm, frei schwebend, am Bildschirmrand oder im Infobereich.</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Copy and pick from any app, without switching to a terminal.</source>
        <translation>Aus jeder Anwendung kopieren und auswählen, ohne zum Terminal zu wechseln.</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>What Brumlet keeps, for how long, and how to stop it.</source>
        <translation>Was Brumlet aufbewahrt, wie lange, und wie Sie es anhalten.</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Agents</source>
        <translation>Agenten</translation>
    </message>
    <message>
        <source>Let coding agents read what ran in your terminals.</source>
        <translation>Coding-Agenten lesen lassen, was in Ihren Terminals lief.</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>How Brumlet is used, every key it answers to, and the bm commands worth knowing.</source>
        <translation>Wie Brumlet benutzt wird, alle Tasten, auf die es reagiert, und die wichtigsten bm-Befehle.</translation>
    </message>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version, updates and where to find help.</source>
        <translation>Version, Aktualisierungen und wo es Hilfe gibt.</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Brumlet Settings</source>
        <translation>Brumlet-Einstellungen</translation>
    </message>
</context>
<context>
    <name>UpdateReminder</name>
    <message>
        <source>Update Available…</source>
        <translation>Aktualisierung verfügbar…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
    <message>
        <source>Brumlet %1 is available</source>
        <translation>Brumlet %1 ist verfügbar</translation>
    </message>
    <message>
        <source>Click to review and install it, or choose Update Available… in the Brumlet menu.</source>
        <translation>Klicken Sie, um sie anzusehen und zu installieren, oder wählen Sie „Aktualisierung verfügbar…“ im Brumlet-Menü.</translation>
    </message>
</context>
</TS>

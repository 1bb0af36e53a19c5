# Brumlet fish hook: tells the recorder where each command starts and ends.
#
# Sourced at the end of the start-up files of a wrapped shell (the output of
# `brumlet-shell hook fish`). Without BRUMLET_NONCE it does nothing. Around
# every command it prints a private OSC 7717 marker:
#   ESC ] 7717;bm;<nonce>;start;<command>;<directory>;<seq> BEL
#   ESC ] 7717;bm;<nonce>;end;<status>;<directory> BEL
# Text fields are "~" and the text with \\ \x3b \x07 \x1b \x0a \x0d \x09
# escapes, or plain Base64 when another control character remains. Fields are
# always printf arguments, never part of a format.
#
# State lives in unexported global _brumlet_* variables.

if set -q BRUMLET_NONCE
    set -g _brumlet_nonce "$BRUMLET_NONCE"
    set -e BRUMLET_NONCE
    set -e BRUMLET_LOGIN

    set -g _brumlet_seq 0
    if set -q BRUMLET_REEXEC
        # The shell that exec'd into this one never saw its command end.
        printf '\e]7717;bm;%s;end;0\a' "$_brumlet_nonce"
        set -e BRUMLET_REEXEC
        # The session goes on, so does its count: bm finds this terminal's
        # previous command by it, across the exec.
        if string match -qr '^[0-9]{1,15}$' -- "$BRUMLET_CMD_SEQ"
            set -g _brumlet_seq (math "$BRUMLET_CMD_SEQ")
        end
    end

    set -g _brumlet_running 0
    set -g _brumlet_remote ''
    set -q BRUMLET_REMOTE; and set _brumlet_remote "$BRUMLET_REMOTE"

    # Encodes $argv[1] as one marker field into _brumlet_encoded, without a
    # command substitution where it can: each one costs the prompt about
    # 0.1 ms. A text with nothing to escape (most command lines and
    # directories) is the field as it is.
    function _brumlet_encode
        if not string match -qr -- '[\x00-\x1f\x7f-\x9f\\\\;]' "$argv[1]"
            set -g _brumlet_encoded "~$argv[1]"
            return
        end
        # Line by line, since a command substitution would split the text at
        # its newlines.
        set -l lines (string split -- \n "$argv[1]")
        set lines (string replace -a -- '\\' '\\\\' $lines)
        set lines (string replace -a -- ';' '\x3b' $lines)
        set lines (string replace -a -- \a '\x07' $lines)
        set lines (string replace -a -- \e '\x1b' $lines)
        set lines (string replace -a -- \r '\x0d' $lines)
        set lines (string replace -a -- \t '\x09' $lines)
        set -l text (string join -- '\x0a' $lines)
        # Controls, DEL and the C1 controls (which some terminals act on).
        if string match -qr -- '[\x00-\x1f\x7f-\x9f]' "$text"
            set -g _brumlet_encoded (printf '%s' "$argv[1]" | command base64 | string join '')
        else
            set -g _brumlet_encoded "~$text"
        end
    end

    # Prints $argv[1] encoded as one marker field, and a newline.
    function _brumlet_field
        _brumlet_encode "$argv[1]"
        printf '%s\n' "$_brumlet_encoded"
    end

    # The directory field in _brumlet_dir: the working directory, or
    # host:directory on a shell reached through bmssh. Encoded again only
    # when the directory changed.
    set -g _brumlet_dir_of
    set -g _brumlet_dir
    function _brumlet_dir_field
        set -l where "$PWD"
        test -n "$_brumlet_remote"; and set where "$_brumlet_remote:$PWD"
        if set -q _brumlet_dir_of[1]; and test "$where" = "$_brumlet_dir_of"
            return
        end
        _brumlet_encode "$where"
        set -g _brumlet_dir "$_brumlet_encoded"
        set -g _brumlet_dir_of "$where"
    end

    function _brumlet_preexec --on-event fish_preexec
        set -l cmd "$argv[1]"
        # Longer than 8192 characters, counted as string length counts them.
        if string match -qr -- '(?s)^.{8193}' "$cmd"
            # The result ends in "…", so collecting trims only the newline
            # that string replace adds.
            set cmd (string replace -r -- '(?s)^(.{8192}).+$' '$1…' "$cmd" | string collect)
        end
        set -g _brumlet_running 1
        set -g _brumlet_seq (math $_brumlet_seq + 1)
        set -gx BRUMLET_CMD_SEQ $_brumlet_seq
        _brumlet_encode "$cmd"
        set -l cmd_field "$_brumlet_encoded"
        _brumlet_dir_field
        if test -n "$_brumlet_remote"
            printf '\e]7717;bm;%s;start;%s;%s\a' "$_brumlet_nonce" "$cmd_field" "$_brumlet_dir"
        else
            printf '\e]7717;bm;%s;start;%s;%s;%s\a' "$_brumlet_nonce" "$cmd_field" "$_brumlet_dir" "$_brumlet_seq"
        end
    end

    function _brumlet_postexec --on-event fish_postexec
        set -l st $status # first: the user's command's status
        test "$_brumlet_running" = 1; or return
        set -g _brumlet_running 0
        _brumlet_dir_field
        printf '\e]7717;bm;%s;end;%s;%s\a' "$_brumlet_nonce" "$st" "$_brumlet_dir"
    end

    function bmssh --wraps ssh --description 'ssh, recording the remote shell here'
        command ssh -t $argv "BRUMLET=1 BRUMLET_NONCE=$_brumlet_nonce BRUMLET_REMOTE=\$(hostname -s 2>/dev/null || hostname) exec \${SHELL:-/bin/sh} -li"
    end

    if status is-interactive
        function _brumlet_saved_widget
            set -l bm bm
            set -q _brumlet_bm; and set bm $_brumlet_bm
            set -l out ($bm saved --pick -- (commandline | string collect) | string collect)
            if test -n "$out"
                commandline -r -- $out
                commandline -C (string length -- "$out")
            end
            commandline -f repaint
        end

        set -l key ctrl-g
        test -n "$BRUMLET_SAVED_KEY"; and set key "$BRUMLET_SAVED_KEY"
        set -l letters a b c d e f g h i j k l m n o p q r s t u v w x y z
        set -l letter (string replace -r -- '^ctrl-([a-z])$' '$1' "$key")
        set -l active
        if test "$key" = none
            set active none
        else if not contains -- "$letter" $letters; or test "$letter" = "$key"
            set active "none (BRUMLET_SAVED_KEY=$key is not ctrl-<letter> or none)"
        else if contains -- $letter c d h i j m q s z
            set active "none ($key is the terminal's own key)"
        else if test $letter = g; and functions -q _navi_smart_replace
            set active "none (navi uses ctrl-g)"
        else
            # fish 4 names keys; fish 3 takes the control character itself.
            set -l seq $key
            if string match -qr '^[0-3]\.' -- $version
                set -l chars \ca \cb \cc \cd \ce \cf \cg \ch \ci \cj \ck \cl \cm \cn \co \cp \cq \cr \cs \ct \cu \cv \cw \cx \cy \cz
                set seq $chars[(contains -i -- $letter $letters)]
            end
            if bind -M default $seq _brumlet_saved_widget 2>/dev/null
                and bind -M insert $seq _brumlet_saved_widget 2>/dev/null
                set active $key
            else
                set active "none (could not bind $key)"
            end
        end
        set -gx BRUMLET_SAVED_KEY_ACTIVE $active
    end

    # bm completion: a stub that, on first use, loads the real completions
    # and completes the line again, so start-up starts no process.
    if command -q bm
        function _brumlet_bm_complete
            complete -c bm -e
            functions -e _brumlet_bm_complete
            bm completions fish 2>/dev/null | source
            complete -C (commandline -cp)
        end
        complete -c bm -f -a '(_brumlet_bm_complete)'
    end

    # Terminal integrations that the replaced shell had.
    if set -q IT2_FISH_XDG_DATA_DIRS
        and test -f "$IT2_FISH_XDG_DATA_DIRS/iterm2_shell_integration.fish"
        and test -r "$IT2_FISH_XDG_DATA_DIRS/iterm2_shell_integration.fish"
        and not functions -q iterm2_preexec
        source "$IT2_FISH_XDG_DATA_DIRS/iterm2_shell_integration.fish"
        set -e IT2_FISH_XDG_DATA_DIRS
    end
    set -l ghostty_file "$GHOSTTY_RESOURCES_DIR/shell-integration/fish/vendor_conf.d/ghostty-shell-integration.fish"
    if set -q BRUMLET_GHOSTTY; and set -q GHOSTTY_RESOURCES_DIR
        and test -f $ghostty_file; and test -r $ghostty_file
        and not functions -q __ghostty_setup; and not functions -q __ghostty_mark_prompt_start
        source $ghostty_file
    end
    if set -q BRUMLET_KITTY_FISH; and set -q KITTY_SHELL_INTEGRATION
        and test -f "$BRUMLET_KITTY_FISH"; and test -r "$BRUMLET_KITTY_FISH"
        and not functions -q __ksi_schedule
        source "$BRUMLET_KITTY_FISH"
    end
    # Shells further down (a multiplexer's panes) must not load them again.
    set -e BRUMLET_GHOSTTY BRUMLET_KITTY_ZSH BRUMLET_KITTY_BASH BRUMLET_KITTY_FISH
end

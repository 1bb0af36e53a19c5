# Brumlet zsh hook: tells the recorder where each command starts and ends.
#
# Loaded at the end of the start-up files of a wrapped shell, by sourcing or
# by evaluating `brumlet-shell hook zsh`. Without BRUMLET_NONCE it does
# nothing. Around every command it prints a private OSC 7717 marker:
#   ESC ] 7717;bm;<nonce>;start;<command>;<directory>;<seq> BEL
#   ESC ] 7717;bm;<nonce>;end;<status>;<directory> BEL
# Text fields are "~" and the text with \\ \x3b \x07 \x1b \x0a \x0d \x09
# escapes, or plain Base64 when another control character remains. Fields are
# always printf arguments, never part of a format.
#
# Every function runs with zsh's default options (emulate -L zsh), whatever
# the user set. State lives in unexported _brumlet_* variables.

if [[ -n ${BRUMLET_NONCE-} ]]; then

_brumlet_load() {
  emulate -L zsh

  typeset -g _brumlet_nonce=$BRUMLET_NONCE
  unset BRUMLET_NONCE

  typeset -gi _brumlet_running=0 _brumlet_seq=0

  # Markers go to the terminal itself, never where a command sent the
  # shell's output (exec >file, a closed standard output): through a
  # descriptor opened now, close-on-exec so that no program inherits it;
  # else the terminal opened for each marker; else standard output.
  typeset -g _brumlet_fd= _brumlet_tty=
  if zmodload -F zsh/system b:sysopen 2>/dev/null &&
     sysopen -w -o cloexec -u _brumlet_fd /dev/tty 2>/dev/null; then
    :
  elif { : >/dev/tty; } 2>/dev/null; then
    _brumlet_fd=
    _brumlet_tty=/dev/tty
  else
    _brumlet_fd=
  fi
  _brumlet_put() {
    if [[ -n $_brumlet_fd ]]; then
      builtin print -rn -u $_brumlet_fd -- "$1" 2>/dev/null
    elif [[ -n $_brumlet_tty ]]; then
      { builtin print -rn -- "$1" >$_brumlet_tty; } 2>/dev/null
    else
      builtin print -rn -- "$1"
    fi
  }

  if [[ -n ${BRUMLET_REEXEC-} ]]; then
    # The shell that exec'd into this one never saw its command end.
    _brumlet_put $'\e]7717;bm;'"$_brumlet_nonce"$';end;0\a'
    unset BRUMLET_REEXEC
    # The session goes on, so does its count: bm finds this terminal's
    # previous command by it, across the exec.
    if [[ ${BRUMLET_CMD_SEQ-} == <-> && ${#BRUMLET_CMD_SEQ} -le 18 ]]; then
      _brumlet_seq=$(( 10#$BRUMLET_CMD_SEQ ))
    fi
  fi

  typeset -g _brumlet_remote=${BRUMLET_REMOTE-}

  # Encodes $1 as one marker field into REPLY. No process is started unless
  # the text needs Base64.
  _brumlet_field() {
    emulate -L zsh
    setopt multibyte  # emulate leaves it as the user set it
    local t=$1
    t=${t//\\/\\\\}
    t=${t//;/\\x3b}
    t=${t//$'\a'/\\x07}
    t=${t//$'\e'/\\x1b}
    t=${t//$'\n'/\\x0a}
    t=${t//$'\r'/\\x0d}
    t=${t//$'\t'/\\x09}
    if [[ $t == *[[:cntrl:]]* ]]; then
      REPLY=$(builtin printf '%s' "$1" | command base64)
      REPLY=${REPLY//$'\n'/}
    else
      REPLY="~$t"
    fi
  }

  # The directory field: the working directory, or host:directory on a
  # shell reached through bmssh.
  _brumlet_dir_field() {
    emulate -L zsh
    if [[ -n $_brumlet_remote ]]; then
      _brumlet_field "$_brumlet_remote:$PWD"
    else
      _brumlet_field "$PWD"
    fi
  }

  _brumlet_preexec() {
    emulate -L zsh
    setopt multibyte  # count characters, not bytes
    local cmd=$1 REPLY
    (( ${#cmd} > 8192 )) && cmd="${cmd[1,8192]}…"
    _brumlet_running=1
    _brumlet_seq+=1
    export BRUMLET_CMD_SEQ=$_brumlet_seq
    _brumlet_field "$cmd"
    local cmd_field=$REPLY
    _brumlet_dir_field
    local marker
    if [[ -n $_brumlet_remote ]]; then
      builtin printf -v marker '\e]7717;bm;%s;start;%s;%s\a' "$_brumlet_nonce" "$cmd_field" "$REPLY"
    else
      builtin printf -v marker '\e]7717;bm;%s;start;%s;%s;%s\a' \
        "$_brumlet_nonce" "$cmd_field" "$REPLY" "$_brumlet_seq"
    fi
    _brumlet_put "$marker"
  }

  _brumlet_precmd() {
    local status_=$?  # first: the user's command's status
    emulate -L zsh
    (( _brumlet_running )) || return 0
    _brumlet_running=0
    local REPLY
    _brumlet_dir_field
    local marker
    builtin printf -v marker '\e]7717;bm;%s;end;%s;%s\a' "$_brumlet_nonce" "$status_" "$REPLY"
    _brumlet_put "$marker"
  }

  bmssh() {
    emulate -L zsh
    command ssh -t "$@" "BRUMLET=1 BRUMLET_NONCE=$_brumlet_nonce BRUMLET_REMOTE=\$(hostname -s 2>/dev/null || hostname) exec \${SHELL:-/bin/sh} -li"
  }

  autoload -Uz add-zsh-hook
  add-zsh-hook preexec _brumlet_preexec
  # First in line, so that $? is still the user's command's.
  typeset -ga precmd_functions
  precmd_functions=(_brumlet_precmd ${precmd_functions:#_brumlet_precmd})

  if [[ -o interactive ]]; then
    _brumlet_saved_widget() {
      emulate -L zsh
      zle -I
      local out st
      out=$(${_brumlet_bm:-bm} saved --pick -- "$BUFFER")
      st=$?
      if (( st == 0 )) && [[ -n $out ]]; then
        BUFFER=$out
        CURSOR=${#BUFFER}
      elif (( st != 1 )); then
        return 0
      fi
      zle reset-prompt
    }

    local key=${BRUMLET_SAVED_KEY:-ctrl-g} active
    if [[ $key == none ]]; then
      active=none
    elif [[ $key != ctrl-[abcdefghijklmnopqrstuvwxyz] ]]; then
      active="none (BRUMLET_SAVED_KEY=$key is not ctrl-<letter> or none)"
    elif [[ $key == ctrl-[cdhijmqsz] ]]; then
      active="none ($key is the terminal's own key)"
    elif [[ $key == ctrl-g ]] && (( ${+widgets[_navi_widget]} )); then
      active="none (navi uses ctrl-g)"
    else
      local chord="^${key#ctrl-}"
      if zle -N _brumlet_saved_widget &&
         bindkey -M emacs "$chord" _brumlet_saved_widget &&
         bindkey -M viins "$chord" _brumlet_saved_widget; then
        active=$key
        if [[ $key == ctrl-g ]]; then
          # ctrl-g still cancels a search or a menu selection.
          bindkey -M isearch '^G' send-break 2>/dev/null
          bindkey -M menuselect '^G' send-break 2>/dev/null
        fi
      else
        active="none (could not bind $key)"
      fi
    fi
    export BRUMLET_SAVED_KEY_ACTIVE=$active
  fi

  # bm completion, set up at the first prompt (when compinit has run) and
  # loaded on first use, so start-up starts no process.
  _brumlet_bm_complete() {
    eval "$(${_brumlet_bm:-bm} completions zsh 2>/dev/null)"
    (( ${+functions[_bm]} )) && _bm "$@"
  }
  _brumlet_complete_setup() {
    emulate -L zsh
    add-zsh-hook -d precmd _brumlet_complete_setup
    (( ${+functions[compdef]} && ${+commands[bm]} )) || return 0
    [[ -n ${_comps[bm]-} ]] && return 0
    compdef _brumlet_bm_complete bm
  }
  add-zsh-hook precmd _brumlet_complete_setup
}

_brumlet_load
unfunction _brumlet_load

# Terminal integrations that the replaced shell had. Sourced here, at top
# level, so that their variables are global as their authors expect.
if [[ -n ${BRUMLET_VSCODE_ZDOTDIR-} && -f $BRUMLET_VSCODE_ZDOTDIR/.zshrc && -r $BRUMLET_VSCODE_ZDOTDIR/.zshrc ]] &&
   (( ! ${+functions[__vsc_precmd]} )); then
  unset VSCODE_INJECTION VSCODE_SHELL_INTEGRATION
  builtin source "$BRUMLET_VSCODE_ZDOTDIR/.zshrc"
fi
if [[ -n ${BRUMLET_ITERM2_ZSH-} && -f $BRUMLET_ITERM2_ZSH && -r $BRUMLET_ITERM2_ZSH ]] &&
   (( ! ${+functions[iterm2_precmd]} )); then
  builtin source "$BRUMLET_ITERM2_ZSH"
fi
if [[ -n ${BRUMLET_GHOSTTY-} && -n ${GHOSTTY_RESOURCES_DIR-} &&
      -f $GHOSTTY_RESOURCES_DIR/shell-integration/zsh/ghostty-integration &&
      -r $GHOSTTY_RESOURCES_DIR/shell-integration/zsh/ghostty-integration ]] &&
   (( ! ${+_ghostty_state} )); then
  builtin source "$GHOSTTY_RESOURCES_DIR/shell-integration/zsh/ghostty-integration"
fi
if [[ -n ${BRUMLET_KITTY_ZSH-} && -f $BRUMLET_KITTY_ZSH && -r $BRUMLET_KITTY_ZSH &&
      -n ${KITTY_SHELL_INTEGRATION-} ]] && (( ! ${+_ksi_state} )); then
  builtin source "$BRUMLET_KITTY_ZSH"
fi
# Shells further down (a multiplexer's panes) must not load them again.
unset BRUMLET_GHOSTTY BRUMLET_KITTY_ZSH BRUMLET_KITTY_BASH BRUMLET_KITTY_FISH

# The wrapper starts zsh as a plain shell; when the shell it replaced was a
# login shell, do what a login shell would have done.
if [[ -n ${BRUMLET_LOGIN-} ]] && [[ ! -o login ]]; then
  typeset -g _brumlet_zdot=${ZDOTDIR:-$HOME}
  if [[ -f $_brumlet_zdot/.zlogin && -r $_brumlet_zdot/.zlogin ]]; then
    builtin source "$_brumlet_zdot/.zlogin"
  fi
  _brumlet_zlogout() {
    if [[ -f $_brumlet_zdot/.zlogout && -r $_brumlet_zdot/.zlogout ]]; then
      builtin source "$_brumlet_zdot/.zlogout"
    fi
    return 0
  }
  autoload -Uz add-zsh-hook
  add-zsh-hook zshexit _brumlet_zlogout
  (( ${+functions[logout]} )) || logout() { exit "$@"; }
fi
unset BRUMLET_LOGIN

if [[ -n ${GPG_TTY-} && -n ${TTY-} ]]; then
  export GPG_TTY=$TTY
fi

fi
